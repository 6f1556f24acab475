// The simulator's configuration: the JSON reader, device entries with their
// defaults and expansion, option strings, and the checks that refuse a
// network that cannot be built.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/byte_io.h"
#include "sim/config.h"
#include "sim/json.h"

namespace tessaly::sim {
namespace {

// Covers every JSON value kind in one document: numbers with sign and exponent, both booleans,
// null, a nested object, and each string escape the parser decodes.
TEST(SimJson, ParsesDocuments) {
  JsonValue v;
  std::string error;
  ASSERT_TRUE(ParseJson(R"( {"a": [1, -2.5e1, true, false, null], "b": {"c": "x\"\\\/\n\u00e9\ud83d\ude00"}} )", v,
                        error))
      << error;
  ASSERT_TRUE(v.IsObject());
  const JsonValue* a = v.Find("a");
  ASSERT_TRUE(a && a->IsArray());
  ASSERT_EQ(a->Items().size(), 5u);
  EXPECT_EQ(a->Items()[0].AsNumber(), 1);
  // The exponent is applied, so -2.5e1 is -2.5 × 10, which gives -25.
  EXPECT_EQ(a->Items()[1].AsNumber(), -25);
  EXPECT_TRUE(a->Items()[2].AsBool());
  EXPECT_FALSE(a->Items()[3].AsBool());
  EXPECT_TRUE(a->Items()[4].IsNull());
  EXPECT_EQ(v.Find("b")->Find("c")->AsString(), "x\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
  // Find on an absent key returns nullptr instead of failing, so optional keys can be tested by
  // comparing with nullptr.
  EXPECT_EQ(v.Find("missing"), nullptr);
}

// Each error must carry the 1-based line and column of the offending character. In the
// trailing-comma case the closing brace is the ninth character. For "tru" the column is 8, where
// the bad literal starts. For "\"open" it is column 6, just past the end of input. A raw tab
// inside a string is refused at its own column, 5.
TEST(SimJson, RefusesBrokenDocumentsWithAPosition) {
  // where is searched for as a substring of the error, so the rest of the message may change
  // without breaking the test.
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"{\"a\": 1,}", "line 1, column 9"},
      {"{\n  \"a\": tru\n}", "line 2, column 8"},
      {"[1 2]", "line 1, column 4"},
      {"\"open", "line 1, column 6"},
      {"{\"a\": \"\\ud800\"}", "line 1"},
      {"01", "line 1, column 2"},
      {"{} x", "line 1, column 4"},
      {"", "line 1, column 1"},
      {"\"tab\there\"", "line 1, column 5"},
  };
  // SCOPED_TRACE prints the failing case's text alongside the assertion.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JsonValue v;
    std::string error;
    EXPECT_FALSE(ParseJson(c.text, v, error));
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
  }
}

// Nesting two levels past kMaxJsonDepth must be refused with an error that mentions nesting, not
// parsed.
TEST(SimJson, RefusesExcessiveNesting) {
  std::string deep(kMaxJsonDepth + 2, '[');
  deep += std::string(kMaxJsonDepth + 2, ']');
  JsonValue v;
  std::string error;
  EXPECT_FALSE(ParseJson(deep, v, error));
  EXPECT_NE(error.find("nesting"), std::string::npos);
}

// Runs the three loading stages in order. ParseJson turns text into a tree, ParseConfig reads its
// keys into config, and FinishConfig fills defaults, expands counts and checks the result. The &&
// chain stops at the first stage that fails, so later stages never see a half-read config.
bool Load(const std::string& text, NetworkConfig& config, std::string& error) {
  JsonValue doc;
  if (!ParseJson(text, doc, error)) return false;
  return ParseConfig(doc, config, error) && FinishConfig(config, error);
}

// Sets every key a device entry accepts, several in an unusual accepted form, and checks that each
// lands in its field.
TEST(SimConfig, DeviceEntryWithEveryKey) {
  NetworkConfig c;
  std::string error;
  ASSERT_TRUE(Load(R"({"segments": [{"name": "lan", "tool": ["10.1.0.1/16", "10.2.0.1"]}],
      "devices": [{"segment": "lan", "family": "old", "type": "DVR", "type_code": -7, "name": "Yard",
        "firmware": "V1", "mac": "aa-bb-cc-dd-ee-ff", "ip": "10.1.2.3", "mask": "255.255.0.0",
        "gateway": "10.1.0.254", "dns": "1.1.1.1", "http_port": 8080, "rtsp_port": 0, "channels": 255,
        "dhcp": true, "delay": [10, 20], "misbehave": ["silent", "mac-dashes", "on-cue"]}]})",
                   c, error))
      << error;
  ASSERT_EQ(c.segments.size(), 1u);
  ASSERT_EQ(c.segments[0].tool.size(), 2u);
  EXPECT_EQ(c.segments[0].tool[0].prefixLength, 16);
  // A tool address written without a /n suffix gets prefix length 24.
  EXPECT_EQ(c.segments[0].tool[1].prefixLength, 24);
  ASSERT_EQ(c.devices.size(), 1u);
  const Device& d = c.devices[0];
  EXPECT_EQ(d.family, ProtocolFamily::Old);
  EXPECT_EQ(d.typeText, "DVR");
  // A negative type code is kept as given.
  EXPECT_EQ(d.typeCode, -7);
  EXPECT_EQ(d.name, "Yard");
  // The MAC may be written with dashes and in lower case; it is printed in upper case with colons.
  EXPECT_EQ(MacText(d.mac), "AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(DottedText(d.net.ip), "10.1.2.3");
  EXPECT_EQ(DottedText(d.net.mask), "255.255.0.0");
  EXPECT_EQ(DottedText(d.net.gateway), "10.1.0.254");
  EXPECT_EQ(DottedText(d.net.dns), "1.1.1.1");
  EXPECT_EQ(d.net.httpPort, 8080u);
  // A port of 0 is accepted.
  EXPECT_EQ(d.net.rtspPort, 0u);
  // 255 is accepted, while the refusal table below rejects 256.
  EXPECT_EQ(d.channels, 255);
  EXPECT_TRUE(d.net.dhcp);
  // delay as a two-element array sets the minimum and the maximum, in that order.
  EXPECT_EQ(d.delayMinMs, 10u);
  EXPECT_EQ(d.delayMaxMs, 20u);
  EXPECT_TRUE(d.Has(Misbehaviour::Silent));
  EXPECT_TRUE(d.Has(Misbehaviour::MacDashes));
  EXPECT_TRUE(d.Has(Misbehaviour::OnCue));
  EXPECT_FALSE(d.Has(Misbehaviour::Oversize));
}

// Covers the service keys. List-valued keys accept either an array or one string joined with '+',
// as web_misbehave and session_misbehave show here.
TEST(SimConfig, ServiceKeys) {
  NetworkConfig c;
  std::string error;
  ASSERT_TRUE(Load(R"({"devices": [{"ip": "192.168.1.2", "user": "root", "password": "pw", "model": "X-1",
        "modify": ["new", "ex"], "modify_status": 7, "modify_delay": 250, "modify_reply_from": "192.168.1.200",
        "modify_silent": true, "web_misbehave": "late+never-close", "web_delay": 900,
        "web_queries": ["longsesn"], "onvif": true, "onvif_user": "operator", "onvif_password": "op",
        "onvif_quirks": ["nvt-only", "http-digest"], "onvif_delay": 50, "onvif_drop": 2, "sdk": true,
        "kel": true, "session_misbehave": "stall+no-reboot", "session_rate": 256, "install_time": 5000}]})",
                   c, error))
      << error;
  const Device& d = c.devices[0];
  EXPECT_EQ(d.userName, "root");
  EXPECT_EQ(d.password, "pw");
  // The device-level model key is stored on the ONVIF settings.
  EXPECT_EQ(d.onvif.model, "X-1");
  // The name helpers print the set flags joined by commas, in the order the entry gave them.
  EXPECT_EQ(ModifyKindNames(d.modifyKinds), "new,ex");
  EXPECT_EQ(d.modifyReply.status, 7);
  EXPECT_EQ(d.modifyReply.delayMs, 250u);
  EXPECT_EQ(DottedText(d.modifyReply.fromIp), "192.168.1.200");
  EXPECT_TRUE(d.modifyReply.silent);
  EXPECT_EQ(WebMisbehaviourNames(d.web.misbehaviours), "late,never-close");
  EXPECT_EQ(d.web.delayMs, 900u);
  EXPECT_TRUE(d.Knows(WebQuery::LongSesn));
  EXPECT_FALSE(d.Knows(WebQuery::Authority));
  EXPECT_TRUE(d.onvif.enabled);
  EXPECT_EQ(d.onvif.userName, "operator");
  EXPECT_EQ(d.onvif.password, "op");
  EXPECT_EQ(OnvifQuirkNames(d.onvif.quirks), "nvt-only,http-digest");
  // onvif_delay sets the upper bound of the probe delay, and onvif_drop sets how many probes are
  // dropped.
  EXPECT_EQ(d.onvif.probeDelayMaxMs, 50u);
  EXPECT_EQ(d.onvif.dropProbes, 2u);
  EXPECT_TRUE(d.session.sdk);
  EXPECT_TRUE(d.session.kel);
  EXPECT_EQ(SessionMisbehaviourNames(d.session.misbehaviours), "stall,no-reboot");
  EXPECT_EQ(d.session.rateKiBs, 256u);
  EXPECT_EQ(d.upgrade.installMs, 5000u);
}

// Checks the defaults FinishConfig derives when a service key is left out, and that a key which is
// given overrides them.
TEST(SimConfig, ServiceDefaultsFollowFamilyAndTypeCode) {
  NetworkConfig c;
  std::string error;
  ASSERT_TRUE(Load(R"({"devices": [{"ip": "192.168.1.2", "type_code": 499},
        {"ip": "192.168.1.3", "type_code": 500}, {"ip": "192.168.1.4", "type_code": 899, "family": "new-ex"},
        {"ip": "192.168.1.5", "type_code": 900}, {"ip": "192.168.1.6", "family": "old", "type_code": 700},
        {"ip": "192.168.1.7", "modify": "none", "password": "pw", "onvif": true, "web": false,
         "web_misbehave": ["late"]}]})",
                   c, error))
      << error;
  // Trace: 499 defaults to "new", 500 to "ex", and 899 with family new-ex to "ex". 900 gets no
  // kind. Family old gives "old" even at 700, and an explicit "none" clears the list.
  const char* kinds[] = {"new", "ex", "ex", "", "old", ""};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(ModifyKindNames(c.devices[i].modifyKinds), kinds[i]) << i;
  const Device& first = c.devices[0];
  // With no account given, the device account is admin/admin.
  EXPECT_EQ(first.userName, "admin");
  EXPECT_EQ(first.password, "admin");
  EXPECT_TRUE(first.web.enabled);
  EXPECT_FALSE(first.onvif.enabled);
  // The ONVIF model defaults to the same text as the default device type.
  EXPECT_EQ(first.onvif.model, "IPCAMERA");
  EXPECT_EQ(first.onvif.probeDelayMaxMs, 500u);
  const Device& last = c.devices[5];
  EXPECT_EQ(last.onvif.userName, "admin");
  EXPECT_EQ(last.onvif.password, "pw");    // the device account unless told
  EXPECT_TRUE(last.web.enabled);           // ONVIF needs the web port
  EXPECT_EQ(last.web.delayMs, 3000u);      // "late" without web_delay
  // Device library sessions by type code: SDK from 500 to 899, KEL from 100
  // to 199 and below 0.
  NetworkConfig byType;
  // The first eight devices sit on each side of the range edges. The last one shows that an
  // explicit "sdk" overrides its type code.
  ASSERT_TRUE(Load(R"({"devices": [{"ip": "10.0.0.1", "type_code": 99}, {"ip": "10.0.0.2", "type_code": 100},
        {"ip": "10.0.0.3", "type_code": 199}, {"ip": "10.0.0.4", "type_code": -5},
        {"ip": "10.0.0.5", "type_code": 499}, {"ip": "10.0.0.6", "type_code": 500},
        {"ip": "10.0.0.7", "type_code": 899}, {"ip": "10.0.0.8", "type_code": 900},
        {"ip": "10.0.0.9", "type_code": 300, "sdk": true}]})",
                   byType, error))
      << error;
  // Row by row: 99 neither, 100 and 199 KEL, -5 KEL, 499 neither, 500 and 899 SDK, 900 neither,
  // and 300 SDK because it was set.
  const bool sdk[] = {false, false, false, false, false, true, true, false, true};
  const bool kel[] = {false, true, true, true, false, false, false, false, false};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(byType.devices[i].session.sdk, sdk[i]) << i;
    EXPECT_EQ(byType.devices[i].session.kel, kel[i]) << i;
    // One install_time for both kinds of upgrade: a library device's
    // installation reports come within a second, a stream device's
    // progress takes 20 s, unless told.
    EXPECT_EQ(byType.devices[i].upgrade.installMs, sdk[i] || kel[i] ? 1000u : 20000u) << i;
  }
}

// An entry with only an address gets a default segment, a tool address and every other field.
TEST(SimConfig, DefaultsAndDefaultSegment) {
  NetworkConfig c;
  std::string error;
  ASSERT_TRUE(Load(R"({"devices": [{"ip": "192.168.1.20"}, {"ip": "192.168.1.21", "name": "Named"}]})", c, error))
      << error;
  ASSERT_EQ(c.segments.size(), 1u);
  EXPECT_EQ(c.segments[0].name, "seg0");
  // The default tool address is .100 in the first device's /24.
  EXPECT_EQ(DottedText(c.segments[0].tool[0].ip), "192.168.1.100");
  const Device& d = c.devices[0];
  EXPECT_EQ(d.segment, "seg0");
  EXPECT_EQ(d.family, ProtocolFamily::NewBoth);
  EXPECT_EQ(d.typeText, "IPCAMERA");
  // The default name counts from 1, while index counts from 0.
  EXPECT_EQ(d.name, "Device 1");
  EXPECT_EQ(DottedText(d.net.mask), "255.255.255.0");
  EXPECT_EQ(DottedText(d.net.gateway), "192.168.1.1");
  EXPECT_EQ(DottedText(d.net.dns), "192.168.1.1");
  // Default MACs start 02:54:53:00:00 and end in the device's position plus one, so the second
  // entry gets ...:02. A first byte of 02 marks a locally administered address.
  EXPECT_EQ(MacText(d.mac), "02:54:53:00:00:01");
  EXPECT_EQ(d.net.httpPort, 80u);
  EXPECT_EQ(d.net.rtspPort, 554u);
  EXPECT_EQ(c.devices[1].name, "Named");
  EXPECT_EQ(c.devices[1].index, 1);
  EXPECT_EQ(MacText(c.devices[1].mac), "02:54:53:00:00:02");
}

// count turns one entry into that many devices, with consecutive addresses, consecutive MACs and
// numbered names.
TEST(SimConfig, CountExpandsToConsecutiveDevices) {
  NetworkConfig c;
  std::string error;
  ASSERT_TRUE(Load(R"({"segments": [{"name": "s", "tool": "10.0.1.1/16"}],
      "devices": [{"count": 5, "ip": "10.0.0.253", "mask": "255.255.0.0", "name": "Cam %d",
                   "mac": "00:1A:2B:00:00:FE"}]})",
                   c, error))
      << error;
  ASSERT_EQ(c.devices.size(), 5u);
  // .255 and .0 host bytes and the tool's own address are skipped.
  const char* ips[] = {"10.0.0.253", "10.0.0.254", "10.0.1.2", "10.0.1.3", "10.0.1.4"};
  // MACs are never skipped: the last bytes simply count up with carry, FE, FF, then 01:00.
  const char* macs[] = {"00:1A:2B:00:00:FE", "00:1A:2B:00:00:FF", "00:1A:2B:00:01:00", "00:1A:2B:00:01:01",
                        "00:1A:2B:00:01:02"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DottedText(c.devices[i].net.ip), ips[i]);
    EXPECT_EQ(MacText(c.devices[i].mac), macs[i]);
    // %d in the name is replaced by the 1-based copy number.
    EXPECT_EQ(c.devices[i].name, "Cam " + std::to_string(i + 1));
    EXPECT_EQ(DottedText(c.devices[i].net.gateway), "10.0.0.1");
  }
}

// AddDeviceOption takes one comma-separated key=value string and only adds the entry; FinishConfig
// must still run to fill defaults and check it.
TEST(SimConfig, DeviceOptionStrings) {
  NetworkConfig c;
  std::string error;
  // Option values have their own forms: on for true, "5-50" for a delay range, and '+' between
  // misbehaviours.
  ASSERT_TRUE(AddDeviceOption("ip=192.168.1.30,type=NVR,type_code=-1,dhcp=on,delay=5-50,misbehave=oversize+twice,"
                              "family=new-ex,channels=4,flood=20000",
                              c, error))
      << error;
  ASSERT_TRUE(FinishConfig(c, error)) << error;
  const Device& d = c.devices[0];
  EXPECT_EQ(d.typeText, "NVR");
  EXPECT_EQ(d.typeCode, -1);
  EXPECT_TRUE(d.net.dhcp);
  EXPECT_EQ(d.delayMinMs, 5u);
  EXPECT_EQ(d.delayMaxMs, 50u);
  EXPECT_TRUE(d.Has(Misbehaviour::Oversize));
  EXPECT_TRUE(d.Has(Misbehaviour::Twice));
  EXPECT_EQ(d.family, ProtocolFamily::NewEx);
  EXPECT_EQ(d.channels, 4);
  EXPECT_EQ(d.floodCount, 20000u);
  // A misbehaviour not named stays off.
  EXPECT_FALSE(d.Has(Misbehaviour::OnCue));
}

// Each case must fail to load and must say where it failed, mostly as the key's path, such as
// devices[0].delay.
TEST(SimConfig, RefusesWhatCannotBeBuilt) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"devices": [{"ip": "192.168.1.300"}]})", "devices[0].ip"},
      {R"({"devices": [{"ip": "192.168.1.2", "colour": "red"}]})", "unknown key \"colour\""},
      {R"({"devices": [{"ip": "192.168.1.2", "segment": "nowhere"}]})", "no segment named \"nowhere\""},
      {R"({"devices": [{"ip": "192.168.1.100"}]})", "belongs to the tool namespace"},
      {R"({"devices": [{}]})", "cannot be a device address"},
      {R"({"devices": [{"ip": "224.0.0.1"}]})", "cannot be a device address"},
      {R"({"devices": [{"ip": "192.168.1.2", "misbehave": ["loud"]}]})", "unknown misbehaviour \"loud\""},
      {R"({"devices": [{"ip": "192.168.1.2", "delay": [300, 100]}]})", "devices[0].delay"},
      {R"({"devices": [{"ip": "192.168.1.2", "delay": 70000}]})", "devices[0].delay"},
      {R"({"devices": [{"ip": "192.168.1.2", "http_port": 65536}]})", "devices[0].http_port"},
      {R"({"devices": [{"ip": "192.168.1.2", "channels": 256}]})", "devices[0].channels"},
      {R"({"devices": [{"ip": "192.168.1.2", "family": "newer"}]})", "devices[0].family"},
      {R"({"devices": [{"ip": "192.168.1.2", "mac": "00:1A:2B:3C:4D"}]})", "devices[0].mac"},
      {R"({"devices": [{"ip": "192.168.1.2", "type_code": 1.5}]})", "devices[0].type_code"},
      {R"({"segments": [{"name": "a-very-long-segment", "tool": "10.0.0.1/8"}]})", "segments[0]"},
      {R"({"segments": [{"name": "s"}]})", "needs a \"tool\" address"},
      {R"({"segments": [{"name": "s", "tool": "10.0.0.1/33"}]})", "segments[0].tool"},
      {R"({"segments": [{"name": "s", "tool": "10.0.0.1"}, {"name": "s", "tool": "10.1.0.1"}]})", "named twice"},
      {R"({"devices": [{"count": 10001, "ip": "10.0.0.1"}]})", "devices[0].count"},
      {R"({"devices": [{"ip": "10.0.0.1", "modify": ["new", "onvif"]}]})", "unknown modify kind \"onvif\""},
      {R"({"devices": [{"ip": "10.0.0.1", "web_misbehave": "slow"}]})", "unknown web misbehaviour \"slow\""},
      {R"({"devices": [{"ip": "10.0.0.1", "onvif_quirks": ["x"]}]})", "unknown ONVIF quirk \"x\""},
      {R"({"devices": [{"ip": "10.0.0.1", "session_misbehave": ["drop", "hang"]}]})",
       "unknown session misbehaviour \"hang\""},
      {R"({"devices": [{"ip": "10.0.0.1", "install_time": 60001}]})", "devices[0].install_time"},
      {R"({"devices": [{"ip": "10.0.0.1", "web_queries": ["serial"]}]})", "unknown web query \"serial\""},
      {R"({"devices": [{"ip": "10.0.0.1", "password": "0123456789012345678901234567890123"}]})",
       "devices[0].password"},
      {R"({"devices": [{"ip": "10.0.0.1", "modify_status": 256}]})", "devices[0].modify_status"},
      {R"({"devices": [{"ip": "10.0.0.1", "modify_reply_from": "10.0.0.1"}]})", "modify_reply_from"},
      {R"({"devices": [{"ip": "10.0.0.1", "modify_delay": [1, 2]}]})", "devices[0].modify_delay"},
      {R"({"devices": [{"ip": "10.0.0.1", "flood": 100001}]})", "devices[0].flood"},
      {R"([1])", "expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NetworkConfig config;
    std::string error;
    EXPECT_FALSE(Load(c.text, config, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// LoadConfigFile only reads the file, so FinishConfig is still run before the segments and devices
// are counted.
TEST(SimConfig, DefaultNetworkFileLoads) {
  NetworkConfig c;
  std::string error;
  ASSERT_TRUE(LoadConfigFile(TESSALY_SOURCE_DIR "/sim/networks/default.json", c, error)) << error;
  ASSERT_TRUE(FinishConfig(c, error)) << error;
  EXPECT_EQ(c.segments.size(), 2u);
  EXPECT_GE(c.devices.size(), 12u);
  NetworkConfig bench;
  ASSERT_TRUE(LoadConfigFile(TESSALY_SOURCE_DIR "/sim/networks/bench-1000.json", bench, error)) << error;
  ASSERT_TRUE(FinishConfig(bench, error)) << error;
  EXPECT_EQ(bench.devices.size(), 1000u);
}

// A newcomer can upgrade a device through each library from the demo
// network: a well-behaved SDK device and a KEL device whose firmware text
// reads VERSION+MODEL, each in a subnet of the tool, and the KEL device
// whose refused login shows the program's Chinese message.
TEST(SimConfig, TheDemoNetworkHasLibraryDevicesToUpgrade) {
  NetworkConfig c;
  std::string error;
  ASSERT_TRUE(LoadConfigFile(TESSALY_SOURCE_DIR "/sim/networks/default.json", c, error)) << error;
  ASSERT_TRUE(FinishConfig(c, error)) << error;
  // A device is reachable when its own segment has a tool address that matches the device address
  // once the low eight bits of both are dropped, whatever the tool's prefix length.
  auto reachable = [&](const Device& d) {
    for (const Segment& s : c.segments) {
      for (const ToolAddress& tool : s.tool) {
        if (s.name == d.segment && (tool.ip >> 8) == (d.net.ip >> 8)) return true;
      }
    }
    return false;
  };
  auto has = [&](auto fits) { return std::any_of(c.devices.begin(), c.devices.end(), fits); };
  EXPECT_TRUE(has([&](const Device& d) {
    // The SDK type test here is 500–699 or 800–899, narrower than the 500–899 default. The device
    // found therefore cannot be in the 700s.
    const bool sdkType = (d.typeCode >= 500 && d.typeCode <= 699) || (d.typeCode >= 800 && d.typeCode <= 899);
    return sdkType && d.session.sdk && d.session.misbehaviours == 0 && reachable(d);
  }));
  EXPECT_TRUE(has([&](const Device& d) {
    return d.typeCode >= 100 && d.typeCode <= 199 && d.session.kel && d.session.misbehaviours == 0 &&
           d.firmware.find('+') != std::string::npos && reachable(d);
  }));
  EXPECT_TRUE(has([&](const Device& d) {
    // Equality means RefuseLogin is the only session misbehaviour set.
    return d.session.kel && d.session.misbehaviours == static_cast<std::uint32_t>(SessionMisbehaviour::RefuseLogin) &&
           reachable(d);
  }));
}

}  // namespace
}  // namespace tessaly::sim
