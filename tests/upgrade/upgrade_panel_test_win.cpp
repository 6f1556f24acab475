// The upgrade panel in a modeless New-mode main window: the Upgrade button's
// checks in their order with their messages, the transport by type code,
// the KEL package-name check, what the engine's reports do to the panel
// (progress, outcome, message order), one upgrade at a time, the swallowed
// keys, and the window closing in the middle of an upgrade. The stream
// transports are replaced by scripted ones; the account check talks to a
// loopback web server.
#include "tests/upgrade/panel_fixture_win.h"

namespace upgrade_panel_test {
namespace {

TEST_F(PanelTest, NoDeviceIsReportedBeforeAnyFileCheck) {
  for (DWORD address : {Ip(192, 168, 1, 0), Ip(192, 168, 1, 255), DWORD{0}}) {
    dialog.m_dwOrigIp = address;
    dialog.m_bUpgradeBusy = 1;
    Fill(L"");
    EXPECT_EQ(Press(), Texts{L"Please choose the device!"});
    EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
  }
}

TEST_F(PanelTest, FileChecks) {
  dialog.m_bUpgradeBusy = 1;
  Fill(L"");
  EXPECT_EQ(Press(), Texts{L"Please select file!"});
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);

  Fill(package.path() + L".missing");
  EXPECT_EQ(Press(), Texts{L"Invalid uploading file!"});
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), L"");

  // A folder is no package either.
  wchar_t folder[MAX_PATH];
  ::GetTempPathW(MAX_PATH, folder);
  Fill(folder);
  EXPECT_EQ(Press(), Texts{L"Invalid uploading file!"});

  // While an upgrade is requested the file is not opened again: the next
  // check speaks.
  dialog.m_bUpgradeBusy = 1;
  Fill(package.path() + L".missing", L"admin", std::wstring(32, L'x'));
  EXPECT_EQ(Press(), Texts{L"Enter password no more than 31 character!"});
}

TEST_F(PanelTest, AccountChecks) {
  Fill(package.path(), L"Admin", L"admin");
  EXPECT_EQ(Press(), Texts{L"Please enter the administrator account!"});
  EXPECT_EQ(Text(IDC_UPG_USERNAME), L"");
  EXPECT_EQ(::GetFocus(), Control(IDC_UPG_USERNAME));

  Fill(package.path(), L"admin", std::wstring(32, L'p'));
  EXPECT_EQ(Press(), Texts{L"Enter password no more than 31 character!"});
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"");
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path()) << "only the offending field is emptied";

  // 31 characters pass: the ONVIF refusal comes next.
  SelectType(L"950");
  Fill(package.path(), L"admin", std::wstring(31, L'p'));
  EXPECT_EQ(Press(), Texts{L"Onvif Device does not support to upgrade!!"});
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), L"");
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"");
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
}

TEST_F(PanelTest, PasswordAndDeviceChecksOfTheStreamTypes) {
  Fill(package.path(), L"admin", L"");
  dialog.m_bUpgrading = 1;
  EXPECT_EQ(Press(), Texts{L"Password error!"});
  EXPECT_EQ(dialog.m_bUpgrading, 0);
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);

  dialog.m_bUpgrading = 1;
  Fill(package.path());
  EXPECT_EQ(Press(), Texts{L"the device is upgrading!!"});
  EXPECT_EQ(dialog.m_bUpgradeBusy, 1) << "stays requested";
  dialog.m_bUpgrading = 0;

  web = WebInterface(false);
  SelectType(L"300");
  Fill(package.path(), L"admin", L"wrong");
  EXPECT_EQ(Press(), Texts{L"Password error!"});
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"");
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path());
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
  EXPECT_EQ(script.runs, 0);
}

TEST_F(PanelTest, TransportByTypeCode) {
  struct Case {
    const wchar_t* type;
    UpgradeTransportKind kind;
  } cases[] = {{L"0", UpgradeTransportKind::kPlainStream},        {L"abc", UpgradeTransportKind::kPlainStream},
               {L"499", UpgradeTransportKind::kPlainStream},      {L"250", UpgradeTransportKind::kPingTrackedStream},
               {L"249", UpgradeTransportKind::kWebTrackedStream}, {L"1000", UpgradeTransportKind::kWebTrackedStream}};
  int runs = 0;
  for (const Case& c : cases) {
    SelectType(c.type);
    Fill(package.path(), L"admin", L"secret");
    EXPECT_EQ(Press(), Texts{});
    ASSERT_TRUE(WaitForRuns(++runs)) << c.type;
    ASSERT_TRUE(WaitForEnd()) << c.type;
    EXPECT_EQ(script.kinds.back(), c.kind) << c.type;
  }
  // The job is what the panel held when Upgrade was pressed.
  EXPECT_EQ(script.lastJob.deviceIp, "127.0.0.1");
  EXPECT_EQ(script.lastJob.devicePort, std::to_string(web->port()));
  EXPECT_EQ(script.lastJob.typeCode, 1000);
  EXPECT_EQ(script.lastJob.packagePath, package.path());
  EXPECT_EQ(script.lastJob.userName, "admin");
  EXPECT_EQ(script.lastJob.password, "secret");
  EXPECT_EQ(panel().m_strWorkFile, package.path());
}

TEST_F(PanelTest, DeviceSdkTypesLogInThroughTheLibrary) {
  std::size_t logins = 0;
  for (const auto& [type, flag] : {std::pair<const wchar_t*, int>{L"600", 0}, {L"850", 1}}) {
    SelectType(type);
    Fill(package.path(), L"admin", L"secret");
    EXPECT_EQ(Press(), Texts{});
    EXPECT_EQ(dialog.m_nSdkOperation, kSdkOperationUpgrade);
    EXPECT_EQ(dialog.m_nSdkLoginFlag, flag);
    EXPECT_EQ(dialog.m_bUpgradeBusy, 1);
    ASSERT_TRUE(PumpUntil([&] { return Fakes().State().sdkLogins.size() == logins + 1; })) << type;
    ++logins;
  }
  dialog.m_bUpgrading = 1;
  EXPECT_EQ(Press(), Texts{L"the device is upgrading!!"});
  EXPECT_EQ(script.runs, 0);
}

TEST_F(PanelTest, ProgressReachesTheBarWhileTheUpgradeRuns) {
  script.holdUntilReleased = true;
  Fill(package.path());
  EXPECT_EQ(Press(), Texts{});
  ASSERT_TRUE(PumpUntil([&] { return panel().m_nProgress == 50; }));
  EXPECT_EQ(BarPosition(), 50);
  EXPECT_EQ(panel().m_progress.m_bShowText, 1) << "the active look";
  EXPECT_EQ(dialog.m_bUpgrading, 1);
  EXPECT_EQ(dialog.m_bUpgradeBusy, 1);

  // One upgrade at a time, even after the flags were cleared meanwhile.
  EXPECT_EQ(Press(), Texts{L"the device is upgrading!!"});
  Fill(package.path(), L"admin", L"");
  EXPECT_EQ(Press(), Texts{L"Password error!"});
  Fill(package.path());
  EXPECT_EQ(Press(), Texts{L"the device is upgrading!!"});
  EXPECT_EQ(script.runs, 1);

  script.released = true;
  ASSERT_TRUE(PumpUntil([&] { return Text(IDC_UPG_FILE_PATH).empty(); }));
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"");
  EXPECT_EQ(dialog.m_bUpgrading, 0);
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
  EXPECT_EQ(BarPosition(), 50) << "success leaves the bar where the worker put it";
  EXPECT_EQ(panel().m_nResult, 0);
  EXPECT_TRUE(boxes.boxes.size() == 3u) << "a success shows no message";

  // A second upgrade right after.
  script.holdUntilReleased = false;
  Fill(package.path());
  EXPECT_EQ(Press(), Texts{});
  EXPECT_TRUE(WaitForRuns(2));
}

TEST_F(PanelTest, FailureMessageComesInEachKindsOrder) {
  struct Case {
    tessaly::StreamKind kind;
    const wchar_t* type;
    bool fieldsEmptyAtTheBox;
  } cases[] = {{tessaly::StreamKind::kPlain, L"300", false},
               {tessaly::StreamKind::kWebTracked, L"220", true},
               {tessaly::StreamKind::kPingTracked, L"260", true}};
  for (const Case& c : cases) {
    script.kind = c.kind;
    script.result = tessaly::kStreamChunkNotSent;
    SelectType(c.type);
    Fill(package.path());
    std::wstring pathAtBox = L"(no box)";
    int barAtBox = -1;
    boxes.onBox = [&] {
      pathAtBox = Text(IDC_UPG_FILE_PATH);
      barAtBox = BarPosition();
    };
    const std::size_t before = boxes.boxes.size();
    Press();
    ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() > before; })) << c.type;
    EXPECT_EQ(boxes.boxes.back().text, L"Upload file failed!");
    EXPECT_EQ(pathAtBox.empty(), c.fieldsEmptyAtTheBox) << c.type;
    EXPECT_EQ(barAtBox == 0, c.fieldsEmptyAtTheBox) << c.type;
    ASSERT_TRUE(PumpUntil([&] { return Text(IDC_UPG_FILE_PATH).empty() && BarPosition() == 0; })) << c.type;
    EXPECT_EQ(panel().m_nResult, tessaly::kStreamChunkNotSent);
    EXPECT_EQ(dialog.m_bUpgrading, 0);
    EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
    boxes.onBox = nullptr;
  }
}

TEST_F(PanelTest, EnterEscapeAndSpaceAreSwallowed) {
  MSG msg{};
  msg.hwnd = Control(IDC_UPG_PASSWORD);
  msg.message = WM_KEYDOWN;
  for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}, WPARAM{VK_SPACE}}) {
    msg.wParam = key;
    EXPECT_TRUE(panel().PreTranslateMessage(&msg)) << key;
  }
  msg.wParam = 'A';
  EXPECT_FALSE(panel().PreTranslateMessage(&msg));
  msg.message = WM_KEYUP;
  msg.wParam = VK_SPACE;
  EXPECT_FALSE(panel().PreTranslateMessage(&msg));
}

// Closing the window in the middle of an upgrade: the worker is told to stop
// and nothing it reports afterwards reaches the panel.
TEST_F(PanelTest, ClosingDuringAnUpgradeStopsTheWorkerAndSilencesIt) {
  script.holdUntilReleased = true;
  script.reportAfterStop = true;
  Fill(package.path());
  Press();
  ASSERT_TRUE(PumpUntil([&] { return panel().m_nProgress == 50; }));
  const ULONGLONG start = ::GetTickCount64();
  ::DestroyWindow(dialog.m_hWnd);
  EXPECT_LT(::GetTickCount64() - start, 1500u);
  EXPECT_TRUE(script.sawStop);
  EXPECT_FALSE(panel().m_engine.Running());
  EXPECT_EQ(panel().m_nProgress, 50) << "nothing reported after the stop reached the panel";
  EXPECT_EQ(panel().m_bRun, 0);
}

TEST_F(PanelTest, AWorkerWaitingOnThePanelWhenItClosesIsServedAndEndsByItself) {
  // The worker is almost always inside a report, waiting for this thread,
  // when the window goes: the close serves it instead of waiting it out.
  script.progress.clear();
  script.floodUntilStop = true;
  Fill(package.path());
  Press();
  ASSERT_TRUE(PumpUntil([&] { return panel().m_nProgress > 10; }));
  const ULONGLONG start = ::GetTickCount64();
  ::DestroyWindow(dialog.m_hWnd);
  EXPECT_LT(::GetTickCount64() - start, 1500u) << "no wait for the two-second limit";
  EXPECT_FALSE(panel().m_engine.Running());
}

TEST_F(PanelTest, AWorkerThatIgnoresTheStopIsEndedAfterTwoSeconds) {
  script.ignoresStop = true;
  Fill(package.path());
  Press();
  ASSERT_TRUE(PumpUntil([&] { return panel().m_nProgress == 50; }));
  const ULONGLONG start = ::GetTickCount64();
  ::DestroyWindow(dialog.m_hWnd);
  const ULONGLONG took = ::GetTickCount64() - start;
  EXPECT_GE(took, 1900u);
  EXPECT_LT(took, 3500u);
  EXPECT_FALSE(panel().m_engine.Running());
  EXPECT_EQ(panel().m_engine.m_hWorker, nullptr);
}

}  // namespace
}  // namespace upgrade_panel_test
