// The network change engine in this process against the device simulator
// (networks/network_change_engine.json), driven as a console front end
// would drive it: values in, the outcome with its message text out, the
// segment question answered by the test, the library login events awaited
// on a LoginEventWaiter. A search engine of the same process is the
// witness: a moved device answers at its new address. One device per path.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_io.h"
#include "discovery/search_engine_win.h"
#include "netconfig/login_event_waiter_win.h"
#include "netconfig/network_change_engine_win.h"
#include "tests/e2e/discovery_network.h"
#include "tests/e2e/engine_recorders_win.h"

namespace tessaly::e2e {
namespace {

const auto* const kLibraries = ::testing::AddGlobalTestEnvironment(new DeviceLibrariesEnvironment);

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

std::wstring Text(std::uint32_t address) {
  const std::string dotted = DottedText(address);
  return std::wstring(dotted.begin(), dotted.end());
}

// A device answers a search within this; the ONVIF search and a confirmed
// ONVIF move take longer.
constexpr int kAnswerMs = 5000;
constexpr int kOnvifMs = 30000;

// Answers the segment question from a queue (Cancel when it is empty) and
// records the questions and the logins a modify waits for.
class ConsolePrompts : public NetworkChangeSink {
 public:
  bool ConfirmSegment() override {
    ++questions;
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ContinueOnLogin(ModifyLogin login) override { logins.push_back(login); }

  std::deque<bool> answers;
  int questions = 0;
  std::vector<ModifyLogin> logins;
};

class NetworkChangeEngineTest : public ::testing::Test {
 protected:
  // The device at `from` to be moved to `to` (in 192.168.1.0/24, gateway
  // .1), with this account and the type code `type`.
  NetworkChange Change(std::uint32_t from, std::uint32_t to, const std::wstring& password, const std::wstring& type) {
    NetworkChange change;
    change.fields.origIp = from;
    change.fields.ip = to;
    change.fields.netmask = Ip(255, 255, 255, 0);
    change.fields.gateway = Ip(192, 168, 1, 1);
    change.fields.dns = Ip(192, 168, 1, 53);
    change.fields.httpPort = L"80";
    change.fields.rtspPort = L"554";
    change.fields.mobilePort = L"8000";
    change.fields.userName = L"admin";
    change.fields.password = password;
    change.device = SelectedDevice{Text(from), L"80", L"00:1A:2B:00:40:00", L"IPCAMERA", type};
    change.sdkEvents = sdkLogins.Events();
    change.onvifEvents = onvifLogins.Events();
    return change;
  }
  // Whether a fresh search of `mode` finds a device at `ip` (with the ONVIF
  // search too when `onvif`), and its row.
  RowTexts Find(ProtocolFamily mode, std::uint32_t ip, bool onvif = false) {
    auto sink = std::make_shared<RecordingSearchSink>();
    SearchEngine witness(mode, sink);
    EXPECT_TRUE(witness.StartReceivers());
    const int search = witness.Search();
    if (onvif) witness.StartOnvifSearch(false, "admin", "dome-pass");
    const int column = mode == ProtocolFamily::Old ? int{kOldIp} : int{kIp};
    return sink->WaitForDevice(search, Text(ip), column, onvif ? kOnvifMs : kAnswerMs);
  }

  NetworkChangeEngine engine;
  ConsolePrompts prompts;
  LoginEventWaiter sdkLogins;
  LoginEventWaiter onvifLogins;
};

TEST_F(NetworkChangeEngineTest, OldBroadcastMovesTheDeviceAndFillsInTheGateway) {
  NetworkChange change = Change(Ip(192, 168, 1, 80), Ip(192, 168, 1, 81), L"", L"300");
  change.fields.gateway = 0;
  const ModifyOutcome outcome = engine.Modify(ProtocolFamily::Old, 0, change, prompts);
  EXPECT_STREQ(outcome.text(), L"Modify Success");
  ASSERT_TRUE(outcome.filledGateway.has_value());
  EXPECT_EQ(*outcome.filledGateway, Ip(192, 168, 1, 1));
  EXPECT_FALSE(Find(ProtocolFamily::Old, Ip(192, 168, 1, 81)).empty()) << "the device did not move";
}

TEST_F(NetworkChangeEngineTest, WebCheckedBroadcastRefusesAWrongAccountAndMovesWithTheRightOne) {
  const ModifyOutcome refused = engine.Modify(
      ProtocolFamily::New, 300, Change(Ip(192, 168, 1, 64), Ip(192, 168, 1, 65), L"nope", L"300"), prompts);
  EXPECT_STREQ(refused.text(), L"Password error!");
  EXPECT_EQ(refused.reset, FieldReset::kNone);
  EXPECT_EQ(engine.m_nAuthResult, 0);
  EXPECT_EQ(prompts.logins, std::vector<ModifyLogin>{ModifyLogin::kDeviceSdk});
  EXPECT_FALSE(Find(ProtocolFamily::New, Ip(192, 168, 1, 64)).empty()) << "a refused modify moved the device";

  NetworkChange change = Change(Ip(192, 168, 1, 64), Ip(192, 168, 1, 65), L"secret", L"300");
  change.fields.httpPort = L"8081";
  const ModifyOutcome moved = engine.Modify(ProtocolFamily::New, 300, change, prompts);
  EXPECT_STREQ(moved.text(), L"Modify Success");
  EXPECT_EQ(engine.m_nAuthResult, 1);
  EXPECT_EQ(engine.m_strBasicAuth, "YWRtaW46c2VjcmV0");
  const RowTexts row = Find(ProtocolFamily::New, Ip(192, 168, 1, 65));
  ASSERT_FALSE(row.empty()) << "the device did not move";
  EXPECT_EQ(row[kHttpPort], L"8081");
  EXPECT_EQ(row[kDns], L"192.168.1.53");
}

TEST_F(NetworkChangeEngineTest, ExchangeReportsEachAnswerAndAsksAboutTheSegment) {
  const ModifyOutcome wrong = engine.Modify(ProtocolFamily::New, 750,
                                            Change(Ip(192, 168, 1, 70), Ip(192, 168, 1, 71), L"nope", L"750"), prompts);
  EXPECT_STREQ(wrong.text(), L"Password error!");
  EXPECT_EQ(wrong.reset, FieldReset::kPassword);

  NetworkChange elsewhere = Change(Ip(192, 168, 1, 70), Ip(192, 168, 1, 71), L"secret", L"750");
  elsewhere.fields.gateway = Ip(10, 0, 0, 1);
  const ModifyOutcome cancelled = engine.Modify(ProtocolFamily::New, 750, elsewhere, prompts);
  EXPECT_EQ(prompts.questions, 1);
  EXPECT_EQ(cancelled.message, ModifyMessage::kNone) << "Cancel ends the modify without a message";
  EXPECT_FALSE(Find(ProtocolFamily::New, Ip(192, 168, 1, 70)).empty()) << "Cancel still sent the request";

  const ModifyOutcome moved = engine.Modify(
      ProtocolFamily::New, 750, Change(Ip(192, 168, 1, 70), Ip(192, 168, 1, 71), L"secret", L"750"), prompts);
  EXPECT_STREQ(moved.text(), L"Modify Success");
  EXPECT_FALSE(Find(ProtocolFamily::New, Ip(192, 168, 1, 71)).empty()) << "the device did not move";

  engine.m_modifyTransport.replyWaitMs = 1500;
  const ModifyOutcome silent = engine.Modify(
      ProtocolFamily::New, 750, Change(Ip(192, 168, 1, 72), Ip(192, 168, 1, 73), L"secret", L"750"), prompts);
  EXPECT_STREQ(silent.text(), L"Recv Timeout!") << "an answer from another address is no answer";
}

TEST_F(NetworkChangeEngineTest, OnvifLoginDanceWithoutAWindow) {
  NetworkChange change = Change(Ip(192, 168, 1, 160), Ip(192, 168, 1, 161), L"wrong-pass", L"950");
  change.device.port = L"8080";
  change.device.model = L"IPC-M1";
  change.fields.httpPort = L"8080";
  const ModifyOutcome refusedStart = engine.Modify(ProtocolFamily::New, 950, change, prompts);
  EXPECT_TRUE(refusedStart.loginStarted);
  EXPECT_EQ(refusedStart.message, ModifyMessage::kNone) << "nothing shows until the library reports";
  EXPECT_EQ(prompts.logins, std::vector<ModifyLogin>{ModifyLogin::kOnvif});
  EXPECT_EQ(onvifLogins.Wait(kOnvifMs), LoginEventWaiter::Verdict::kRefused);

  change.fields.password = L"dome-pass";
  ASSERT_TRUE(engine.Modify(ProtocolFamily::New, 950, change, prompts).loginStarted);
  ASSERT_EQ(onvifLogins.Wait(kOnvifMs), LoginEventWaiter::Verdict::kAccepted);
  const ModifyOutcome applied = engine.SetOnvifNetParam(change, prompts);
  EXPECT_STREQ(applied.text(), L"Modify Success");
  EXPECT_EQ(engine.m_hOnvifLogin, kNoDevLibHandle) << "logged out once the parameters went out";
  EXPECT_FALSE(Find(ProtocolFamily::New, Ip(192, 168, 1, 161), true).empty()) << "the device did not move";
}

}  // namespace
}  // namespace tessaly::e2e
