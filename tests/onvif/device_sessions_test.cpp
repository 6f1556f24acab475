// The device conversations against a scripted device: what a search learns
// with and without the device's cooperation, login accept and refuse
// (token, clock skew, HTTP Digest), and the order and content of the calls
// that change network settings.
#include <gtest/gtest.h>

#include <set>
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
using testing::Silence;

// Reports "not cancelled" on every check, so QueryDevice is never cut short and every read it
// plans reaches the scripted device.
class NeverCancelled : public CancelCheck {
 public:
  bool Cancelled() const override { return false; }
};

// Lets DeviceAnswersAt look a given number of times.
class CountedPause : public PollPause {
 public:
  // Starts one below the number of looks because the first look needs no Next; with looks = 3,
  // left_ is 2, Next answers true, true, then false, which gives three looks in all.
  explicit CountedPause(int looks) : left_(looks - 1) {}
  // Post-decrement compares the old value, so looks = 1 gives left_ = 0 and the very first Next
  // already says stop.
  bool Next() override { return left_-- > 0; }

 private:
  // How many more times Next will still say yes.
  int left_;
};

// The library's way of looking for a moved device, on the rig's connection,
// with a bounded number of looks; records where it looked.
class PollingWatch : public DeviceWatch {
 public:
  // Holds the client by reference, so the client must outlive the watch; Rig declares client
  // before watch for that reason.
  PollingWatch(SoapClient& client, int looks) : client_(client), looks_(looks) {}
  // Each call records where it looked before looking and builds a fresh CountedPause, so every
  // AnswersAt call gets the full budget of looks rather than what a previous call left over.
  bool AnswersAt(const ServiceAddress& where) override {
    asked.push_back(where.host + ":" + std::to_string(where.port));
    CountedPause pause(looks_);
    return DeviceAnswersAt(client_, where, pause);
  }
  std::vector<std::string> asked;

 private:
  SoapClient& client_;
  int looks_;
};

// Members are built in declaration order, and that order is required: connection refers to device,
// client to connection, random and clock, and watch to client.
struct Rig {
  // The cases that pass 1700000000 - 86400 call that a local clock a day behind the device's, so
  // this default stands for a local clock that agrees with the device.
  explicit Rig(std::int64_t localClock = 1700000000) : clock(localClock) {}
  FakeOnvifDevice device;
  FakeConnection connection{device, "127.0.0.1"};
  CountingRandom random;
  FixedClock clock;
  SoapClient client{connection, random, clock, 1000, 0};
  // The device service address every test starts from; the watch entries and facts.port show the
  // device's HTTP port as 80 unless a test changes it.
  ServiceAddress address{"127.0.0.1", 80, "/onvif/device_service"};
  // Allows three looks per AnswersAt; the parameterised address-change test builds its own watch
  // instead so it can vary this number.
  PollingWatch watch{client, 3};
};

// The reads a search may make. Tests put the whole set into needAuth to make every read need a
// user, and then check that each of these operations was authenticated when it was made.
const std::set<std::string> kEveryRead = {"GetDeviceInformation", "GetNetworkInterfaces", "GetNetworkDefaultGateway",
                                          "GetDNS", "GetNetworkProtocols", "GetVideoSources"};

// What a search knows from the discovery answer alone: address, port and name. Mask, gateway and
// DNS stay empty, so a refused read shows up as an empty field.
DeviceFacts FactsFromScopes() {
  DeviceFacts facts;
  facts.ip = "127.0.0.1";
  facts.port = 80;
  facts.name = "Front Door";
  return facts;
}

TEST(QueryDevice, FillsEveryFieldTheDeviceGivesFreely) {
  Rig rig;
  DeviceFacts facts = FactsFromScopes();
  QueryDevice(rig.client, rig.address, facts, NeverCancelled());
  // The name starts as "Front Door" from the scopes, so this value can only have come from
  // GetDeviceInformation.
  EXPECT_EQ(facts.name, "Maker Cam 1") << "the device's own information names it before its scopes";
  EXPECT_EQ(facts.mac, "001A2B3C4D5E");
  EXPECT_EQ(facts.mask, "255.0.0.0");
  EXPECT_EQ(facts.gateway, "127.0.0.254");
  EXPECT_EQ(facts.dns, "127.0.0.53");
  EXPECT_EQ(facts.port, 80);
  EXPECT_EQ(facts.channels, 4);
  EXPECT_FALSE(facts.dhcp);
  for (const auto& call : rig.device.Calls()) EXPECT_FALSE(call.hasToken) << "a search without an account";
  // Contrast with the account case below, where GetSystemDateAndTime comes first.
  EXPECT_EQ(rig.device.Operations().front(), "GetDeviceInformation") << "no clock to read without an account";
}

TEST(QueryDevice, WhatNeedsAUserStaysAsTheScopesToldIt) {
  Rig rig;
  // No credentials are set, so every read in the set is refused and the scope values must survive
  // untouched.
  rig.device.needAuth = kEveryRead;
  // Set to 2 rather than the 4 the other tests expect, so the result can only come from what the
  // device reports and not from a default.
  rig.device.state.videoSources = 2;
  DeviceFacts facts = FactsFromScopes();
  // Pre-filled so the test can show that a refused GetNetworkInterfaces leaves a MAC the scopes
  // already gave.
  facts.mac = "0A0B0C0D0E0F";
  QueryDevice(rig.client, rig.address, facts, NeverCancelled());
  EXPECT_EQ(facts.name, "Front Door");
  EXPECT_EQ(facts.mac, "0A0B0C0D0E0F") << "a MAC scope is kept";
  EXPECT_EQ(facts.mask, "");
  EXPECT_EQ(facts.gateway, "");
  EXPECT_EQ(facts.dns, "");
  EXPECT_EQ(facts.channels, 2) << "from the capabilities, which need no user";
}

// A device that answers nothing but the calls every device must answer
// without a user (as real cameras do), asked with the search's account.
TEST(QueryDevice, WithTheAccountEveryFieldIsFilled) {
  // One login variant per case: its trace name, whether the device also demands HTTP Digest, and
  // the local clock the client starts with.
  struct Case {
    const char* name;
    bool httpDigest;
    std::int64_t localClock;
  };
  // The third case moves the local clock back 86400 s. It still has to fill every field, so the
  // token's time has to follow the device's clock and not the local one.
  const Case cases[] = {
      {"WS-Security token", false, 1700000000},
      {"HTTP Digest as well", true, 1700000000},
      {"local clock a day behind the device's", false, 1700000000 - 86400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Rig per case, so neither the call log nor the device state carries over between
    // cases.
    Rig rig(c.localClock);
    rig.device.needAuth = kEveryRead;
    rig.device.httpDigest = c.httpDigest;
    rig.client.SetCredentials("admin", "secret");
    DeviceFacts facts = FactsFromScopes();
    QueryDevice(rig.client, rig.address, facts, NeverCancelled());
    EXPECT_EQ(facts.name, "Maker Cam 1");
    EXPECT_EQ(facts.mac, "001A2B3C4D5E");
    EXPECT_EQ(facts.mask, "255.0.0.0");
    EXPECT_EQ(facts.gateway, "127.0.0.254");
    EXPECT_EQ(facts.dns, "127.0.0.53");
    EXPECT_EQ(facts.channels, 4);
    const std::vector<testing::RecordedCall> calls = rig.device.Calls();
    ASSERT_FALSE(calls.empty());
    // The clock is read first and without a token; the clock-skew case above only passes if the
    // token's creation time is based on this answer.
    EXPECT_EQ(calls.front().operation, "GetSystemDateAndTime") << "the device's clock first";
    EXPECT_FALSE(calls.front().hasToken);
    for (const auto& call : calls) {
      // Only the reads in kEveryRead must carry authentication. Other operations, such as the
      // clock read or the one that supplies the channel count, may go without it.
      EXPECT_TRUE(kEveryRead.count(call.operation) == 0 || call.authenticated) << call.operation;
    }
  }
}

// A wrong password must not show less than no password: a device with
// anonymous reads refuses a wrong token (as devices do), so the search asks
// the rest without it, and tries the account once only.
TEST(QueryDevice, AWrongAccountFallsBackToAskingWithoutIt) {
  // With an empty needAuth every read works anonymously, so everything the test expects here must
  // come from calls made without the wrong token.
  Rig rig;
  rig.device.needAuth = {};
  rig.client.SetCredentials("admin", "wrong");
  DeviceFacts facts = FactsFromScopes();
  QueryDevice(rig.client, rig.address, facts, NeverCancelled());
  EXPECT_EQ(facts.name, "Maker Cam 1");
  EXPECT_EQ(facts.mac, "001A2B3C4D5E");
  EXPECT_EQ(facts.gateway, "127.0.0.254");
  EXPECT_EQ(facts.channels, 4);
  int tokens = 0;
  // Counts the calls that carried a token; exactly one means the account was tried once and every
  // later call went without it.
  for (const auto& call : rig.device.Calls()) tokens += call.hasToken ? 1 : 0;
  EXPECT_EQ(tokens, 1);
}

TEST(QueryDevice, StopsAtAnUnreachableDevice) {
  Rig rig;
  ServiceAddress elsewhere = rig.address;
  elsewhere.host = "127.0.0.9";
  DeviceFacts facts;
  QueryDevice(rig.client, elsewhere, facts, NeverCancelled());
  // One connection attempt and no recorded call: after the first failure QueryDevice sends none of
  // its remaining reads.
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
    // CheckLogin gives a verdict for each pairing of password, clock and HTTP Digest in the table.
    EXPECT_EQ(CheckLogin(rig.client, rig.address), c.verdict);
    const std::vector<std::string> operations = rig.device.Operations();
    ASSERT_FALSE(operations.empty());
    // The device's clock is read first whatever the verdict, including for a wrong password.
    EXPECT_EQ(operations.front(), "GetSystemDateAndTime");
  }
}

// With GetUsers unknown, GetNetworkInterfaces is made to need a user so that the verdict depends
// on the password.
TEST(CheckLogin, FallsBackWhenGetUsersIsUnknown) {
  Rig rig;
  rig.device.unsupported = {"GetUsers"};
  rig.device.needAuth.insert("GetNetworkInterfaces");
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(CheckLogin(rig.client, rig.address), LoginVerdict::kAccepted);
  // The same rig with only the credentials changed shows the verdict follows the credentials now
  // set.
  rig.client.SetCredentials("admin", "wrong");
  EXPECT_EQ(CheckLogin(rig.client, rig.address), LoginVerdict::kRefused);
}

TEST(CheckLogin, UnreachableDeviceIsRefused) {
  Rig rig;
  rig.client.SetCredentials("admin", "secret");
  ServiceAddress elsewhere = rig.address;
  // Nothing answers on port 81, and an unreachable device is reported as refused; there is no
  // separate verdict for it.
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
  // Zeros mean "keep the device's value": the mask gives prefix 0, the gateway gives an empty
  // string and the port stays 0.
  ASSERT_TRUE(MakeNetworkSettings("192.168.1.20", "0.0.0.0", "0.0.0.0", 0, false, "", s));
  EXPECT_EQ(s.prefixLength, 0) << "mask 0.0.0.0 keeps the device's";
  EXPECT_EQ(s.gateway, "") << "0.0.0.0 keeps the device's gateway";
  EXPECT_EQ(s.httpPort, 0) << "port 0 keeps the device's";
  ASSERT_TRUE(MakeNetworkSettings("192.168.1.20", "", "", 80, false, "", s));
  EXPECT_EQ(s.prefixLength, 0) << "no mask keeps the device's";
  EXPECT_FALSE(MakeNetworkSettings("192.168.1.20", "255.0.255.0", "", 80, false, "", s)) << "mask with a hole";
  EXPECT_FALSE(MakeNetworkSettings("192.168.1.20", "255.255.255", "", 80, false, "", s));
  // An all-zero address is refused when DHCP is off, while the DHCP case below accepts an empty
  // address.
  EXPECT_FALSE(MakeNetworkSettings("0.0.0.0", "255.255.255.0", "", 80, false, "", s));
  EXPECT_FALSE(MakeNetworkSettings("192.168.1", "255.255.255.0", "", 80, false, "", s));
  EXPECT_TRUE(MakeNetworkSettings("", "", "", 80, true, "", s)) << "DHCP needs no address";
}

// Builds settings directly, without the text checks of MakeNetworkSettings; prefix 0, gateway ""
// and port 0 mean "keep", as the test above shows.
NetworkSettings Settings(const char* ip, int prefix, const char* gateway, int port, bool dhcp = false) {
  NetworkSettings s;
  s.address = ip;
  s.prefixLength = prefix;
  s.gateway = gateway;
  s.httpPort = port;
  s.dhcp = dhcp;
  return s;
}

// Runs the change through the rig's own watch, which allows three looks.
ApplyResult Apply(Rig& rig, const NetworkSettings& settings) {
  return ApplyNetworkSettings(rig.client, rig.address, settings, rig.watch);
}

TEST(ApplyNetworkSettings, ChangesEverythingBeforeTheAddress) {
  Rig rig;
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(Apply(rig, Settings("127.0.0.2", 16, "127.0.0.1", 8080)), ApplyResult::kApplied);
  // Three reads, then the port, then the gateway, then the address last, so that every other
  // change is made while the device still answers at its old address.
  EXPECT_EQ(rig.device.Operations(),
            (std::vector<std::string>{"GetNetworkInterfaces", "GetNetworkProtocols", "GetNetworkDefaultGateway",
                                      "SetNetworkProtocols", "SetNetworkDefaultGateway", "SetNetworkInterfaces"}));
  EXPECT_EQ(rig.device.state.address, "127.0.0.2");
  EXPECT_EQ(rig.device.state.prefixLength, 16);
  EXPECT_EQ(rig.device.state.gateway, "127.0.0.1");
  EXPECT_EQ(rig.device.state.httpPort, 8080);
  const std::vector<testing::RecordedCall> calls = rig.device.Calls();
  // Index 3 is SetNetworkProtocols in the operation list above; indexes 0 to 2 are the reads and
  // index 5 is SetNetworkInterfaces.
  EXPECT_NE(calls[3].body.find("<tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>8080</tt:Port>"),
            std::string::npos);
  EXPECT_NE(calls[5].body.find("<tds:InterfaceToken>eth0</tds:InterfaceToken>"), std::string::npos);
  EXPECT_NE(calls[5].body.find("<tt:Manual><tt:Address>127.0.0.2</tt:Address><tt:PrefixLength>16</tt:PrefixLength>"
                               "</tt:Manual><tt:DHCP>false</tt:DHCP>"),
            std::string::npos);
  // Every call from the first Set onward must be authenticated.
  for (std::size_t i = 3; i < calls.size(); ++i) EXPECT_TRUE(calls[i].authenticated) << calls[i].operation;
  EXPECT_TRUE(rig.watch.asked.empty()) << "every change was answered";
}

TEST(ApplyNetworkSettings, AnUnknownMaskKeepsTheDevicesPrefix) {
  Rig rig;
  // A prefix of 22 differs from the device's other defaults, so finding it in the body proves it
  // was read from the device and sent back unchanged.
  rig.device.state.prefixLength = 22;
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(Apply(rig, Settings("127.0.0.2", 0, "", 0)), ApplyResult::kApplied);
  EXPECT_EQ(rig.device.state.address, "127.0.0.2");
  EXPECT_EQ(rig.device.state.prefixLength, 22);
  // The address change is the last call, and even with prefix 0 ("keep") its body carries a
  // prefix, taken from the device's current one.
  EXPECT_NE(rig.device.Calls().back().body.find("<tt:PrefixLength>22</tt:PrefixLength>"), std::string::npos);
}

TEST(ApplyNetworkSettings, RebootComesLastAndARefusedGatewayIsRetriedBeforeIt) {
  Rig rig;
  rig.device.rebootNeeded = true;
  rig.device.strictGateway = true;
  rig.client.SetCredentials("admin", "secret");
  // SetNetworkDefaultGateway appears twice: first before the address change, where strictGateway
  // makes the device refuse it, then again after it. SystemReboot comes after every change.
  EXPECT_EQ(Apply(rig, Settings("10.1.2.3", 24, "10.1.2.1", 80)), ApplyResult::kApplied);
  EXPECT_EQ(rig.device.Operations(),
            (std::vector<std::string>{"GetNetworkInterfaces", "GetNetworkProtocols", "GetNetworkDefaultGateway",
                                      "SetNetworkDefaultGateway", "SetNetworkInterfaces", "SetNetworkDefaultGateway",
                                      "SystemReboot"}));
  EXPECT_EQ(rig.device.state.gateway, "10.1.2.1");
}

TEST(ApplyNetworkSettings, ARefusedGatewayIsRetriedAtTheNewAddress) {
  Rig rig;
  rig.device.strictGateway = true;
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(Apply(rig, Settings("10.1.2.3", 24, "10.1.2.1", 80)), ApplyResult::kApplied);
  // Without a reboot, the gateway is retried only after the watch finds the device at its new
  // address; the port stays 80.
  EXPECT_EQ(rig.watch.asked, (std::vector<std::string>{"10.1.2.3:80"}));
  EXPECT_EQ(rig.device.Operations().back(), "SetNetworkDefaultGateway");
  EXPECT_EQ(rig.device.state.gateway, "10.1.2.1");
}

TEST(ApplyNetworkSettings, DhcpSendsNoAddressAndNoGateway) {
  Rig rig;
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(Apply(rig, Settings("", 0, "", 80, true)), ApplyResult::kApplied);
  // DHCP needs no gateway read and no gateway set; SetNetworkProtocols is missing because port 80
  // equals the device's.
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
  EXPECT_EQ(Apply(rig, Settings("127.0.0.1", 8, "127.0.0.254", 80)), ApplyResult::kApplied);
  EXPECT_EQ(rig.device.Operations(),
            (std::vector<std::string>{"GetNetworkInterfaces", "GetNetworkProtocols", "GetNetworkDefaultGateway"}));
}

TEST(ApplyNetworkSettings, WrongPasswordIsRefusedAndChangesNothing) {
  Rig rig;
  // Makes the first read need a user, so the wrong password is caught before any change is sent.
  rig.device.needAuth.insert("GetNetworkInterfaces");
  rig.client.SetCredentials("admin", "wrong");
  EXPECT_EQ(Apply(rig, Settings("127.0.0.2", 8, "", 80)), ApplyResult::kRefused);
  EXPECT_EQ(rig.device.state.address, "127.0.0.1");
}

// The address change is the call a device may leave unanswered because it
// moves at once. Only a request that went out whole, followed by a
// connection that closed or stayed silent, may count, and only once the
// device answers at its new address; every other way of not answering is a
// failure, and none of them makes the library look for the device.
TEST(ApplyNetworkSettings, AnUnansweredAddressChangeCountsOnlyWhenTheDeviceAnswersAtItsNewAddress) {
  // The fourth exchange is SetNetworkInterfaces (no port or gateway change).
  constexpr int kAddressChange = 4;
  // setUp is a lambda with no captures, so it converts to a plain function pointer. looked says
  // whether the watch was consulted, and addressAfter is where the device ended up.
  struct Case {
    const char* name;
    void (*setUp)(Rig&);
    int looks;  // how often the watch may look
    ApplyResult result;
    bool looked;
    const char* addressAfter;
  };
  const Case cases[] = {
      {"moves without answering",
       [](Rig& r) { r.device.silent["SetNetworkInterfaces"] = Silence::kMovesWithoutAnswer; }, 3,
       ApplyResult::kApplied, true, "10.1.2.3"},
      {"moves without answering, answers there on the third look",
       [](Rig& r) {
         r.device.silent["SetNetworkInterfaces"] = Silence::kMovesWithoutAnswer;
         // The connection refuses the first two opens after the move, so the watch's third and
         // last look finds the device.
         r.connection.refuseAfterMove = 2;
       },
       3, ApplyResult::kApplied, true, "10.1.2.3"},
      {"moves without answering, not there within the looks",
       [](Rig& r) {
         r.device.silent["SetNetworkInterfaces"] = Silence::kMovesWithoutAnswer;
         // All three looks are refused, so the change counts as failed even though the device did
         // move, as addressAfter shows.
         r.connection.refuseAfterMove = 3;
       },
       3, ApplyResult::kFailed, true, "10.1.2.3"},
      {"swallows the request and stays", [](Rig& r) { r.device.silent["SetNetworkInterfaces"] = Silence::kSwallows; },
       3, ApplyResult::kFailed, true, "127.0.0.1"},
      {"connect refused", [](Rig& r) { r.connection.refuseOpen = kAddressChange; }, 3, ApplyResult::kFailed, false,
       "127.0.0.1"},
      {"send error", [](Rig& r) { r.connection.failSend = kAddressChange; }, 3, ApplyResult::kFailed, false,
       "127.0.0.1"},
      {"broken answer", [](Rig& r) { r.device.garbled.insert("SetNetworkInterfaces"); }, 3, ApplyResult::kFailed, false,
       "127.0.0.1"},
      {"refused", [](Rig& r) { r.device.unsupported.insert("SetNetworkInterfaces"); }, 3, ApplyResult::kFailed, false,
       "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // A watch of its own, so each case can set how many looks are allowed.
    PollingWatch watch(rig.client, c.looks);
    c.setUp(rig);
    rig.client.SetCredentials("admin", "secret");
    EXPECT_EQ(ApplyNetworkSettings(rig.client, rig.address, Settings("10.1.2.3", 8, "", 0), watch), c.result);
    // When a look happens it is exactly one AnswersAt call, at the new address on the unchanged
    // port 80.
    EXPECT_EQ(watch.asked, c.looked ? std::vector<std::string>{"10.1.2.3:80"} : std::vector<std::string>{});
    EXPECT_EQ(rig.device.state.address, c.addressAfter);
  }
}

// A port change the device leaves unanswered counts as the address change
// does: once the device answers on its new port.
TEST(ApplyNetworkSettings, AnUnansweredPortChangeIsLookedForOnTheNewPort) {
  Rig rig;
  // The port change is the one left unanswered here; the device moves to 8080 at once.
  rig.device.silent["SetNetworkProtocols"] = Silence::kMovesWithoutAnswer;
  rig.client.SetCredentials("admin", "secret");
  EXPECT_EQ(Apply(rig, Settings("127.0.0.2", 8, "", 8080)), ApplyResult::kApplied);
  // The device is looked for at its old host on its new port, and only then is the address change
  // sent, which explains the final address 127.0.0.2.
  EXPECT_EQ(rig.watch.asked, (std::vector<std::string>{"127.0.0.1:8080"}));
  EXPECT_EQ(rig.device.state.httpPort, 8080);
  EXPECT_EQ(rig.device.state.address, "127.0.0.2");
}

}  // namespace
}  // namespace tessaly::onvif
