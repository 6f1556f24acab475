// The upgrade panel's device SDK path in a modeless main window: the login's
// outcome, the package handed to the library (or refused by it), the
// library's events as the main window turns them into messages (progress,
// finished, failed, disconnected), and every SDK upgrade starting at stage
// 0. The library is faked; its events are delivered through the window's
// own callback, as a library thread would.
#include "netconfig/ansi_text_win.h"
#include "tests/upgrade/panel_fixture_win.h"

namespace upgrade_panel_test {
namespace {

constexpr DevLibHandle kSession = 9;

class SdkPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    modify_test::Libraries().sdkHandle = kSession;
    SelectType(L"600");
    Fill(package.path(), L"admin", L"secret");
  }
  // Presses Upgrade; the login the panel started.
  DeviceLoginRecord StartLogin() {
    EXPECT_EQ(Press(), Texts{});
    return modify_test::Libraries().sdkLogins.back();
  }
  // The library reports `event` (with `percent` for progress) through the
  // record's callback; the window handles the message it posted.
  std::vector<std::wstring> Deliver(const DeviceLoginRecord& record, DeviceEvent event, std::int32_t percent = 0) {
    const std::size_t before = boxes.boxes.size();
    record.pfnEvent(0, static_cast<std::int32_t>(event), &percent, record.pUserData);
    PumpPending();
    std::vector<std::wstring> shown;
    for (std::size_t i = before; i < boxes.boxes.size(); ++i) shown.push_back(boxes.boxes[i].text);
    return shown;
  }
  std::vector<std::string> LibraryCalls() { return modify_test::Libraries().calls; }
  // The panel at the end of an SDK upgrade: flags down, fields empty,
  // logged out.
  void ExpectEnded() {
    EXPECT_EQ(dialog.m_bUpgrading, 0);
    EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
    EXPECT_EQ(Text(IDC_UPG_FILE_PATH), L"");
    EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"");
    EXPECT_EQ(dialog.m_hSdkLogin, 0);
    EXPECT_EQ(LibraryCalls().back(), "sdkLogout 9");
  }
};

TEST_F(SdkPanelTest, RefusedLoginSaysPasswordErrorAndEmptiesThePassword) {
  const DeviceLoginRecord record = StartLogin();
  EXPECT_EQ(Deliver(record, DeviceEvent::LoginRefused), Texts{L"Password error!"});
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"");
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path());
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
  EXPECT_EQ(dialog.m_bUpgrading, 0);
  EXPECT_TRUE(Fakes().State().calls.empty()) << "no upgrade asked for";
}

TEST_F(SdkPanelTest, ProgressThenFinishedLeavesTheBarAt100WithoutAMessage) {
  const DeviceLoginRecord record = StartLogin();
  EXPECT_EQ(Deliver(record, DeviceEvent::LoginAccepted), Texts{});
  ASSERT_EQ(Fakes().State().calls, std::vector<std::string>{"sdkUpgrade 9 " + SystemAnsiText(package.path())});
  EXPECT_EQ(dialog.m_bUpgrading, 1);

  EXPECT_EQ(Deliver(record, DeviceEvent::UpgradeProgress, 40), Texts{});
  EXPECT_EQ(BarPosition(), 40);
  EXPECT_EQ(panel().m_progress.m_bShowText, 1) << "the active look";
  EXPECT_EQ(dialog.m_nSdkUpgradeStage, -1);
  EXPECT_EQ(Press(), Texts{L"the device is upgrading!!"});

  EXPECT_EQ(Deliver(record, DeviceEvent::UpgradeFinished), Texts{});
  EXPECT_EQ(BarPosition(), 100);
  EXPECT_EQ(dialog.m_nSdkUpgradeStage, 1);
  ExpectEnded();
  // The restarting device's disconnect is no news.
  EXPECT_EQ(Deliver(record, DeviceEvent::Disconnected), Texts{});

  // A new upgrade can start at once.
  Fill(package.path(), L"admin", L"secret");
  StartLogin();
  EXPECT_EQ(modify_test::Libraries().sdkLogins.size(), 2u);
}

TEST_F(SdkPanelTest, FailedUpgradeSaysUpgradeFailAndEndsTheUpgrade) {
  const DeviceLoginRecord record = StartLogin();
  Deliver(record, DeviceEvent::LoginAccepted);
  Deliver(record, DeviceEvent::UpgradeProgress, 30);
  EXPECT_EQ(Deliver(record, DeviceEvent::UpgradeFailed), Texts{L"Upgrade fail!"});
  EXPECT_EQ(BarPosition(), 0);
  EXPECT_EQ(dialog.m_nSdkUpgradeStage, -1);
  ExpectEnded();
  // The library's disconnect after the failure adds nothing.
  EXPECT_EQ(Deliver(record, DeviceEvent::Disconnected), Texts{});
}

TEST_F(SdkPanelTest, PackageTheLibraryRefusesEndsAsAFailedUpgrade) {
  Fakes().Set([](FakeLibraryState& s) { s.sdkUpgradeResult = 0; });
  ::SendMessageW(Control(IDC_UPG_PROGRESS), PBM_SETPOS, 40, 0);
  const DeviceLoginRecord record = StartLogin();
  EXPECT_EQ(Deliver(record, DeviceEvent::LoginAccepted), Texts{L"Upgrade fail!"});
  EXPECT_EQ(BarPosition(), 0);
  ExpectEnded();
  Fill(package.path(), L"admin", L"secret");
  StartLogin();
  EXPECT_EQ(modify_test::Libraries().sdkLogins.size(), 2u) << "nothing left busy";
}

// Every SDK upgrade starts at stage 0: a connection lost before its first
// upgrade event says "Connect fail!" once, also after earlier upgrades of
// the run; after the first event a lost connection adds nothing.
TEST_F(SdkPanelTest, LostConnectionBeforeTheFirstUpgradeEventOfEachUpgradeSaysConnectFail) {
  for (int upgrade = 0; upgrade < 2; ++upgrade) {
    Fill(package.path(), L"admin", L"secret");
    const DeviceLoginRecord record = StartLogin();
    Deliver(record, DeviceEvent::LoginAccepted);
    EXPECT_EQ(Deliver(record, DeviceEvent::Disconnected), Texts{L"Connect fail!"}) << upgrade;
    ExpectEnded();
    EXPECT_EQ(Deliver(record, DeviceEvent::Disconnected), Texts{}) << "once";
  }
  Fill(package.path(), L"admin", L"secret");
  const DeviceLoginRecord record = StartLogin();
  Deliver(record, DeviceEvent::LoginAccepted);
  Deliver(record, DeviceEvent::UpgradeProgress, 0);
  EXPECT_EQ(Deliver(record, DeviceEvent::Disconnected), Texts{});
  EXPECT_EQ(dialog.m_bUpgrading, 1);
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path());
}

}  // namespace
}  // namespace upgrade_panel_test
