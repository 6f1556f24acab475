// The device conversations against a scripted device: what a search learns
// with and without the device's cooperation, login accept and refuse
// (token, clock skew, HTTP Digest), and the order and content of the calls
// that change network settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devlibs/onvif/core/device_sessions.h"
#include "tests/onvif/fake_connection.h"

namespace tessaly::onvif {
namespace {

using testing::CountingRandom;
using testing::FakeConnection;
using testing::FakeOnvifDevice;
using testing::FixedClock;

class NeverCancelled : public CancelCheck {
 public:
  bool Cancelled() const override { return false; }
};

struct Rig {
  explicit Rig(std::int64_t localClock = 1700000000) : clock(localClock) {}
  FakeOnvifDevice device;
  FakeConnection connection{device, "127.0.0.1"};
  CountingRandom random;
  FixedClock clock;
  SoapClient client{connection, random, clock, 1000, 0};
  ServiceAddress address{"127.0.0.1", 80, "/onvif/device_service"};
};

TEST(QueryDevice, FillsEveryFieldTheDeviceGivesFreely) {
  Rig rig;
  DeviceFacts facts;
  facts.ip = "127.0.0.1";
  facts.port = 80;
  facts.name = "Front Door";
  QueryDevice(rig.client, rig.address, facts, NeverCancelled());
  EXPECT_EQ(facts.name, "Front Door") << "the name scope wins over the model";
  EXPECT_EQ(facts.mac, "001A2B3C4D5E");
  EXPECT_EQ(facts.mask, "255.0.0.0");
  EXPECT_EQ(facts.gateway, "127.0.0.254");
  EXPECT_EQ(facts.dns, "127.0.0.53");
  EXPECT_EQ(facts.port, 80);
  EXPECT_EQ(facts.channels, 4);
  EXPECT_FALSE(facts.dhcp);
  for (const auto& call : rig.device.Calls()) {
    EXPECT_EQ(call.body.find("UsernameToken"), std::string::npos) << "a search has no user to send";
  }
}

TEST(QueryDevice, WhatNeedsAUserStaysEmpty) {
  Rig rig;
  rig.device.needAuth = {"GetDeviceInformation", "GetNetworkInterfaces", "GetNetworkDefaultGateway", "GetDNS",
                         "GetVideoSources"};
  rig.device.state.videoSources = 2;
  DeviceFacts facts;
  facts.ip = "127.0.0.1";
  facts.port = 80;
  facts.name = "IPC-100";
  facts.nameIsHardware = true;
  QueryDevice(rig.client, rig.address, facts, NeverCancelled());
  EXPECT_EQ(facts.name, "IPC-100");
  EXPECT_EQ(facts.mac, "");
  EXPECT_EQ(facts.mask, "");
  EXPECT_EQ(facts.gateway, "");
  EXPECT_EQ(facts.dns, "");
  EXPECT_EQ(facts.channels, 2) << "from the capabilities, which need no user";
}

TEST(QueryDevice, ModelReplacesAHardwareScopeName) {
  Rig rig;
  DeviceFacts facts;
  facts.ip = "127.0.0.1";
  facts.name = "IPC-100";
  facts.nameIsHardware = true;
  QueryDevice(rig.client, rig.address, facts, NeverCancelled());
  EXPECT_EQ(facts.name, "Maker Cam 1");
}

TEST(QueryDevice, StopsAtAnUnreachableDevice) {
  Rig rig;
  ServiceAddress elsewhere = rig.address;
  elsewhere.host = "127.0.0.9";
  DeviceFacts facts;
  QueryDevice(rig.client, elsewhere, facts, NeverCancelled());
  EXPECT_EQ(rig.connection.opens, 1);
  EXPECT_TRUE(rig.device.Calls().empty());
}

TEST(CheckLogin, AcceptsTheRightPasswordAndRefusesAWrongOne) {
  struct Case {
    const char* name;
    std::string password;
    bool httpDigest;
    std::int64_t localClock;
    LoginVerdict verdict;
  };
  const Case cases[] = {
      {"right password", "secret", false, 1700000000, LoginVerdict::kAccepted},
      {"wrong password", "wrong", false, 1700000000, LoginVerdict::kRefused},
      {"local clock a day off", "secret", false, 1700000000 - 86400, LoginVerdict::kAccepted},
      {"HTTP Digest, right password", "secret", true, 1700000000, LoginVerdict::kAccepted},
      {"HTTP Digest, wrong password", "wrong", true, 1700000000, LoginVerdict::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.localClock);
    rig.device.httpDigest = c.httpDigest;
    rig.client.SetCredentials("admin", c.password);
    EXPECT_EQ(CheckLogin(rig.client, rig.address), c.verdict);
    const std::vector<std::string> operations = rig.device.Operations();
    ASSERT_FALSE(operations.empty());
    EXPECT_EQ(operations.front(), "GetSystemDateAndTime");
  }
}

TEST(CheckLogin, FallsBackWhenGetUsersIsUnknown) {
  Rig rig;
  rig.device.unsupported = {"GetUsers"};
  rig.device.needAuth.insert("GetNetworkInterfaces");
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(CheckLogin(rig.client, rig.address), LoginVerdict::kAccepted);
  rig.client.SetCredentials("admin", "wrong");
  EXPECT_EQ(CheckLogin(rig.client, rig.address), LoginVerdict::kRefused);
}

TEST(CheckLogin, UnreachableDeviceIsRefused) {
  Rig rig;
  rig.client.SetCredentials("admin", "secret");
  ServiceAddress elsewhere = rig.address;
  elsewhere.port = 81;
  EXPECT_EQ(CheckLogin(rig.client, elsewhere), LoginVerdict::kRefused);
}

TEST(NetworkSettings, FromTheRecordTexts) {
  NetworkSettings s;
  ASSERT_TRUE(MakeNetworkSettings("192.168.1.20", "255.255.255.0", "192.168.1.1", 8080, false, "00:1a:2b:3c:4d:5e", s));
  EXPECT_EQ(s.address, "192.168.1.20");
  EXPECT_EQ(s.prefixLength, 24);
  EXPECT_EQ(s.gateway, "192.168.1.1");
  EXPECT_EQ(s.httpPort, 8080);
  EXPECT_EQ(s.mac, "001A2B3C4D5E");
  ASSERT_TRUE(MakeNetworkSettings("192.168.1.20", "255.255.255.0", "0.0.0.0", 0, false, "", s));
  EXPECT_EQ(s.gateway, "") << "0.0.0.0 means no gateway";
  EXPECT_EQ(s.httpPort, 0) << "port 0 keeps the device's";
  EXPECT_FALSE(MakeNetworkSettings("192.168.1.20", "255.0.255.0", "", 80, false, "", s)) << "mask with a hole";
  EXPECT_FALSE(MakeNetworkSettings("0.0.0.0", "255.255.255.0", "", 80, false, "", s));
  EXPECT_FALSE(MakeNetworkSettings("192.168.1", "255.255.255.0", "", 80, false, "", s));
  EXPECT_TRUE(MakeNetworkSettings("", "", "", 80, true, "", s)) << "DHCP needs no address";
}

NetworkSettings Settings(const char* ip, int prefix, const char* gateway, int port, bool dhcp = false) {
  NetworkSettings s;
  s.address = ip;
  s.prefixLength = prefix;
  s.gateway = gateway;
  s.httpPort = port;
  s.dhcp = dhcp;
  return s;
}

TEST(ApplyNetworkSettings, ChangesEverythingBeforeTheAddress) {
  Rig rig;
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(ApplyNetworkSettings(rig.client, rig.address, Settings("127.0.0.2", 16, "127.0.0.1", 8080)),
            ApplyResult::kApplied);
  EXPECT_EQ(rig.device.Operations(),
            (std::vector<std::string>{"GetNetworkInterfaces", "GetNetworkProtocols", "GetNetworkDefaultGateway",
                                      "SetNetworkProtocols", "SetNetworkDefaultGateway", "SetNetworkInterfaces"}));
  EXPECT_EQ(rig.device.state.address, "127.0.0.2");
  EXPECT_EQ(rig.device.state.prefixLength, 16);
  EXPECT_EQ(rig.device.state.gateway, "127.0.0.1");
  EXPECT_EQ(rig.device.state.httpPort, 8080);
  const std::vector<testing::RecordedCall> calls = rig.device.Calls();
  EXPECT_NE(calls[3].body.find("<tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>8080</tt:Port>"),
            std::string::npos);
  EXPECT_NE(calls[5].body.find("<tds:InterfaceToken>eth0</tds:InterfaceToken>"), std::string::npos);
  EXPECT_NE(calls[5].body.find("<tt:Manual><tt:Address>127.0.0.2</tt:Address><tt:PrefixLength>16</tt:PrefixLength>"
                               "</tt:Manual><tt:DHCP>false</tt:DHCP>"),
            std::string::npos);
  for (std::size_t i = 3; i < calls.size(); ++i) EXPECT_TRUE(calls[i].authenticated) << calls[i].operation;
}

TEST(ApplyNetworkSettings, RebootComesLastAndARefusedGatewayIsRetriedBeforeIt) {
  Rig rig;
  rig.device.rebootNeeded = true;
  rig.device.strictGateway = true;
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(ApplyNetworkSettings(rig.client, rig.address, Settings("10.1.2.3", 24, "10.1.2.1", 80)),
            ApplyResult::kApplied);
  EXPECT_EQ(rig.device.Operations(),
            (std::vector<std::string>{"GetNetworkInterfaces", "GetNetworkProtocols", "GetNetworkDefaultGateway",
                                      "SetNetworkDefaultGateway", "SetNetworkInterfaces", "SetNetworkDefaultGateway",
                                      "SystemReboot"}));
  EXPECT_EQ(rig.device.state.gateway, "10.1.2.1");
}

TEST(ApplyNetworkSettings, DhcpSendsNoAddressAndNoGateway) {
  Rig rig;
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(ApplyNetworkSettings(rig.client, rig.address, Settings("", 0, "", 80, true)), ApplyResult::kApplied);
  EXPECT_EQ(rig.device.Operations(),
            (std::vector<std::string>{"GetNetworkInterfaces", "GetNetworkProtocols", "SetNetworkInterfaces"}));
  const std::string body = rig.device.Calls().back().body;
  EXPECT_EQ(body.find("Manual"), std::string::npos);
  EXPECT_NE(body.find("<tt:IPv4><tt:Enabled>true</tt:Enabled><tt:DHCP>true</tt:DHCP></tt:IPv4>"), std::string::npos);
  EXPECT_TRUE(rig.device.state.dhcp);
}

TEST(ApplyNetworkSettings, UnchangedSettingsAreNotSent) {
  Rig rig;
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(ApplyNetworkSettings(rig.client, rig.address, Settings("127.0.0.1", 8, "127.0.0.254", 80)),
            ApplyResult::kApplied);
  EXPECT_EQ(rig.device.Operations(),
            (std::vector<std::string>{"GetNetworkInterfaces", "GetNetworkProtocols", "GetNetworkDefaultGateway"}));
}

TEST(ApplyNetworkSettings, WrongPasswordIsRefusedAndChangesNothing) {
  Rig rig;
  rig.device.needAuth.insert("GetNetworkInterfaces");
  rig.client.SetCredentials("admin", "wrong");
  EXPECT_EQ(ApplyNetworkSettings(rig.client, rig.address, Settings("127.0.0.2", 8, "", 80)), ApplyResult::kRefused);
  EXPECT_EQ(rig.device.state.address, "127.0.0.1");
}

}  // namespace
}  // namespace tessaly::onvif
