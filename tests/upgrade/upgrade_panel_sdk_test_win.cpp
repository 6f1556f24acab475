// The upgrade panel's device SDK path in a modeless main window: the
// engine's SDK transport logs in with a session of its own, the login's
// outcome hands the package to the library (or the library refuses it), the
// library's events (progress, finished, failed, disconnected) end the
// upgrade with its message, and each SDK upgrade has its own "Connect fail!"
// before its first upgrade event. The library is faked; its events are
// delivered through the login record's callback from this thread, as a
// library thread would (the callback only queues).
#include "netconfig/ansi_text_win.h"
#include "tests/upgrade/panel_fixture_win.h"

namespace upgrade_panel_test {
namespace {

constexpr DevLibHandle kSession = 9;

class SdkPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    SelectType(L"600");
    Fill(package.path(), L"admin", L"secret");
  }
  // Presses Upgrade; the login the transport started.
  DeviceLoginRecord StartLogin() {
    const std::size_t before = Fakes().State().sdkLogins.size();
    EXPECT_EQ(Press(), Texts{});
    EXPECT_TRUE(PumpUntil([&] { return Fakes().State().sdkLogins.size() > before; }));
    return Fakes().State().sdkLogins.back();
  }
  // The library reports `event` (with `percent` for progress); this thread
  // runs its messages until `done` holds. The boxes shown meanwhile.
  template <typename Done>
  Texts Deliver(const DeviceLoginRecord& record, DeviceEvent event, Done done, std::int32_t percent = 0) {
    const std::size_t before = boxes.boxes.size();
    record.pfnEvent(0, static_cast<std::int32_t>(event), &percent, record.pUserData);
    EXPECT_TRUE(PumpUntil(done)) << static_cast<int>(event);
    return BoxesSince(before);
  }
  Texts DeliverUntilBox(const DeviceLoginRecord& record, DeviceEvent event) {
    const std::size_t before = boxes.boxes.size();
    return Deliver(record, event, [&] { return boxes.boxes.size() > before; });
  }
  Texts DeliverAccepted(const DeviceLoginRecord& record) {
    return Deliver(record, DeviceEvent::LoginAccepted, [&] { return dialog.m_bUpgrading == 1; });
  }
  // The panel at the end of an SDK upgrade: flags down, fields empty, the
  // session logged out.
  void ExpectEnded() {
    EXPECT_TRUE(PumpUntil([&] { return Calls().back() == "sdkLogout 9"; }));
    EXPECT_EQ(dialog.m_bUpgrading, 0);
    EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
    EXPECT_EQ(Text(IDC_UPG_FILE_PATH), L"");
    EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"");
  }
};

TEST_F(SdkPanelTest, LoginRecordCarriesTheDeviceAccountAndFlag) {
  for (const auto& [type, flag] : {std::pair<const wchar_t*, int>{L"600", 0}, {L"850", 1}}) {
    SelectType(type);
    Fill(package.path(), L"admin", L"secret");
    const DeviceLoginRecord record = StartLogin();
    EXPECT_STREQ(record.szAddress, "127.0.0.1");
    EXPECT_EQ(record.nPort, web->port());
    EXPECT_STREQ(record.szUserName, "admin");
    EXPECT_STREQ(record.szPassword, "secret");
    EXPECT_EQ(record.byLoginFlag, flag) << type;
    EXPECT_NE(record.pfnEvent, nullptr);
    EXPECT_EQ(dialog.m_nSdkLoginFlag, flag) << "a later modify's login carries it too";
  }
}

TEST_F(SdkPanelTest, RefusedLoginSaysPasswordErrorAndEmptiesThePassword) {
  const DeviceLoginRecord record = StartLogin();
  EXPECT_EQ(DeliverUntilBox(record, DeviceEvent::LoginRefused), Texts{L"Password error!"});
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"");
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path());
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
  EXPECT_EQ(dialog.m_bUpgrading, 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"sdkLogin", "sdkLogout 9"})) << "no upgrade asked for";
}

TEST_F(SdkPanelTest, ProgressThenFinishedLeavesTheBarAt100WithoutAMessage) {
  const DeviceLoginRecord record = StartLogin();
  EXPECT_EQ(DeliverAccepted(record), Texts{});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"sdkLogin", "sdkUpgrade 9 " + SystemAnsiText(package.path())}));

  EXPECT_EQ(Deliver(record, DeviceEvent::UpgradeProgress, [&] { return BarPosition() == 40; }, 40), Texts{});
  EXPECT_EQ(panel().m_progress.m_bShowText, 1) << "the active look";
  EXPECT_EQ(Press(), Texts{L"the device is upgrading!!"});

  EXPECT_EQ(Deliver(record, DeviceEvent::UpgradeFinished, [&] { return Text(IDC_UPG_FILE_PATH).empty(); }), Texts{});
  EXPECT_EQ(BarPosition(), 100);
  ExpectEnded();
  EXPECT_EQ(Settle(), Texts{});

  // A new upgrade can start at once.
  Fill(package.path(), L"admin", L"secret");
  StartLogin();
  EXPECT_EQ(Fakes().State().sdkLogins.size(), 2u);
}

TEST_F(SdkPanelTest, FailedUpgradeSaysUpgradeFailAndEndsTheUpgrade) {
  const DeviceLoginRecord record = StartLogin();
  DeliverAccepted(record);
  Deliver(record, DeviceEvent::UpgradeProgress, [&] { return BarPosition() == 30; }, 30);
  EXPECT_EQ(DeliverUntilBox(record, DeviceEvent::UpgradeFailed), Texts{L"Upgrade fail!"});
  EXPECT_EQ(BarPosition(), 0);
  ExpectEnded();
}

TEST_F(SdkPanelTest, PackageTheLibraryRefusesEndsAsAFailedUpgrade) {
  Fakes().Set([](FakeLibraryState& s) { s.sdkUpgradeResult = 0; });
  ::SendMessageW(Control(IDC_UPG_PROGRESS), PBM_SETPOS, 40, 0);
  const DeviceLoginRecord record = StartLogin();
  EXPECT_EQ(DeliverUntilBox(record, DeviceEvent::LoginAccepted), Texts{L"Upgrade fail!"});
  EXPECT_EQ(BarPosition(), 0);
  ExpectEnded();
  Fill(package.path(), L"admin", L"secret");
  StartLogin();
  EXPECT_EQ(Fakes().State().sdkLogins.size(), 2u) << "nothing left busy";
}

// Each SDK upgrade has its own "Connect fail!", once, for a connection lost
// before its first upgrade event; after the first event a lost connection
// adds nothing.
TEST_F(SdkPanelTest, LostConnectionBeforeTheFirstUpgradeEventOfEachUpgradeSaysConnectFail) {
  for (int upgrade = 0; upgrade < 2; ++upgrade) {
    Fill(package.path(), L"admin", L"secret");
    const DeviceLoginRecord record = StartLogin();
    DeliverAccepted(record);
    EXPECT_EQ(DeliverUntilBox(record, DeviceEvent::Disconnected), Texts{L"Connect fail!"}) << upgrade;
    ExpectEnded();
  }
  Fill(package.path(), L"admin", L"secret");
  const DeviceLoginRecord record = StartLogin();
  DeliverAccepted(record);
  Deliver(record, DeviceEvent::UpgradeProgress, [&] { return panel().m_progress.m_bShowText == 1; }, 0);
  record.pfnEvent(0, static_cast<std::int32_t>(DeviceEvent::Disconnected), nullptr, record.pUserData);
  EXPECT_EQ(Settle(), Texts{});
  EXPECT_EQ(dialog.m_bUpgrading, 1);
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path());
}

// Upgrade pressed again while the login is under way: the new login
// replaces the first, whose session goes.
TEST_F(SdkPanelTest, PressedAgainDuringTheLoginLogsInAfresh) {
  StartLogin();
  const DeviceLoginRecord second = StartLogin();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"sdkLogin", "sdkLogout 9", "sdkLogin"}));
  EXPECT_EQ(DeliverAccepted(second), Texts{});
  EXPECT_EQ(Calls().back(), "sdkUpgrade 9 " + SystemAnsiText(package.path()));
}

// No session: nothing follows and nothing is shown; the upgrade stays
// requested and another press logs in again.
TEST_F(SdkPanelTest, LoginThatStartsNoSessionLeavesTheRequestAsItIs) {
  Fakes().Set([](FakeLibraryState& s) { s.sdkHandle = 0; });
  StartLogin();
  EXPECT_TRUE(PumpUntil([&] { return !panel().m_engine.Running(); }));
  EXPECT_EQ(Settle(), Texts{});
  EXPECT_EQ(dialog.m_bUpgradeBusy, 1);
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path());
  StartLogin();
  EXPECT_EQ(Fakes().State().sdkLogins.size(), 2u);
}

}  // namespace
}  // namespace upgrade_panel_test
