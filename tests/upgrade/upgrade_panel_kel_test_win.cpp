// The upgrade panel's KEL path in a modeless main window, the library faked:
// the connect texts, the connect worker and the panel's wait for it (served
// messages, the time bound, a connect that fails, a quit or a closing window
// in the middle), the update with its progress posted from a library thread
// (the active look, the idle look at the end), refused and failed updates,
// the path bound, and one server connection at a time.
#include <cstring>
#include <thread>

#include "netconfig/ansi_text_win.h"
#include "tests/upgrade/panel_fixture_win.h"
#include "upgrade/kel_upgrade_win.h"

namespace upgrade_panel_test {
namespace {

constexpr DevLibHandle kServer = 5;
const wchar_t kCutShort[] = L"\u5BC6\u7801\u9519\u8BEF";
constexpr DWORD kOpenWaitMs = 5000;

std::string Bytes(const char (&buffer)[kKelTextSize]) { return std::string(buffer, sizeof buffer); }

// Thread timers: one counts its ticks, the other destroys a window once.
int g_ticks = 0;
HWND g_windowToDestroy = nullptr;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }
void CALLBACK DestroyOnce(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  ::DestroyWindow(g_windowToDestroy);
}

TEST(ToAnsi40, ZeroFilledAndCutTo39Bytes) {
  char buffer[kKelTextSize];
  std::memset(buffer, 'x', sizeof buffer);
  ToAnsi40(L"192.168.1.64", buffer);
  EXPECT_EQ(Bytes(buffer), std::string("192.168.1.64") + std::string(28, '\0'));
  ToAnsi40(std::wstring(39, L'p'), buffer);
  EXPECT_EQ(Bytes(buffer), std::string(39, 'p') + '\0');
  ToAnsi40(std::wstring(45, L'q'), buffer);
  EXPECT_EQ(Bytes(buffer), std::string(39, 'q') + '\0');
  ToAnsi40(L"", buffer);
  EXPECT_EQ(Bytes(buffer), std::string(40, '\0'));
}

class KelPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    SelectType(L"150", L"V2.1+ABC");
    Fill(package.path(), L"admin", L"secret");
  }
  std::vector<std::string> Calls() { return Fakes().State().calls; }
  std::vector<std::string> StartedCalls() {
    return {"open 127.0.0.1 4000 admin secret", "register 5", "update 5 " + SystemAnsiText(package.path())};
  }
  // The library reports progress from a thread of its own, with the user
  // data the panel gave; the call returns without waiting for the panel.
  void Report(std::int32_t percent, bool ended = false, std::int32_t result = kKelOk) {
    const FakeLibraryState state = Fakes().State();
    ASSERT_NE(state.progressCallback, nullptr);
    KelProgress progress{};
    progress.nPercent = percent;
    progress.nEnded = ended ? 1 : 0;
    progress.nResult = result;
    std::thread library([&] { state.progressCallback(kServer, &progress, state.progressUser); });
    library.join();
  }
  // Runs this thread's messages for a moment; the boxes they showed.
  Texts Settle() {
    const std::size_t before = boxes.boxes.size();
    PumpUntil([] { return false; }, 100);
    Texts shown;
    for (std::size_t i = before; i < boxes.boxes.size(); ++i) shown.push_back(boxes.boxes[i].text);
    return shown;
  }
  bool IdleLook() {
    return panel().m_progress.m_bShowText == 0 && BarPosition() == 99 && panel().m_progress.m_clrFrom == 0xFFFFFF;
  }
  // Holds the fake open until the test lets it go.
  void HoldOpen() {
    Fakes().Set([](FakeLibraryState& s) { s.holdOpen = true; });
  }
};

TEST_F(KelPanelTest, PackageThatDoesNotFitTheFirmwareIsRefusedBeforeAnyConnect) {
  SelectType(L"199", L"V3+ABC");
  Fill(package.path());
  EXPECT_EQ(Press(), Texts{L"Upgrade package error!"});
  EXPECT_EQ(dialog.m_bUpgradeBusy, 1);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(KelPanelTest, FittingPackageConnectsOnAWorkerThenUpdatesWithProgress) {
  EXPECT_EQ(Press(), Texts{});
  EXPECT_EQ(Calls(), StartedCalls());
  EXPECT_EQ(panel().m_strWorkFile, package.path());
  EXPECT_EQ(panel().m_hKelServer, kServer);
  const FakeLibraryState state = Fakes().State();
  EXPECT_NE(state.openThread, ::GetCurrentThreadId()) << "the connect runs on a worker";
  EXPECT_EQ(state.messageCallback, &CDlgUpgrade::KelServerMessage);
  EXPECT_EQ(state.messageUser, &panel());
  EXPECT_EQ(state.progressUser, &panel());
  EXPECT_EQ(panel().m_hKelEvent, nullptr);

  Report(40);
  EXPECT_NE(BarPosition(), 40) << "posted: nothing changes before the panel's thread runs it";
  EXPECT_EQ(Settle(), Texts{});
  EXPECT_EQ(BarPosition(), 40);
  EXPECT_EQ(panel().m_progress.m_bShowText, 1) << "the active look";
  EXPECT_EQ(Press(), Texts{L"the device is upgrading!!"});
  // A server message gets a look at the server information, nothing more.
  std::thread([&] {
    state.messageCallback(kServer, kKelMessageStateChanged, 2, 0, nullptr, state.messageUser);
  }).join();

  Report(100, true);
  EXPECT_EQ(Settle(), Texts{});
  EXPECT_TRUE(IdleLook());
  // A KEL upgrade leaves its request and its fields as they are.
  EXPECT_EQ(dialog.m_bUpgradeBusy, 1);
  EXPECT_EQ(dialog.m_bUpgrading, 0);
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path());
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"secret");

  // The next upgrade closes the first server before it opens another.
  Fakes().Reset();
  EXPECT_EQ(Press(), Texts{});
  std::vector<std::string> expected{"close 5"};
  for (const std::string& call : StartedCalls()) expected.push_back(call);
  EXPECT_EQ(Calls(), expected);
}

TEST_F(KelPanelTest, ProgressOf100ReturnsTheBarToTheIdleLook) {
  EXPECT_EQ(Press(), Texts{});
  Report(100);
  Settle();
  EXPECT_TRUE(IdleLook());
}

TEST_F(KelPanelTest, RefusedOrFailedUpdateSaysUpgradeFailed) {
  Fakes().Set([](FakeLibraryState& s) { s.updateResult = kKelErrorRefused; });
  ::SendMessageW(Control(IDC_UPG_PROGRESS), PBM_SETPOS, 40, 0);
  EXPECT_EQ(Press(), Texts{L"Upgrade failed!"});
  EXPECT_EQ(BarPosition(), 0);
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), L"");
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"");
  EXPECT_EQ(Text(IDC_UPG_USERNAME), L"admin");

  // An update that ends without the package installed says so too.
  Fakes().Reset();
  Fill(package.path(), L"admin", L"secret");
  EXPECT_EQ(Press(), Texts{});
  Report(60);
  Report(60, true, kKelErrorUpdateFailed);
  EXPECT_EQ(Settle(), Texts{L"Upgrade failed!"});
  EXPECT_EQ(BarPosition(), 0);
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), L"");
  Fill(package.path(), L"admin", L"secret");
  EXPECT_EQ(Press(), Texts{}) << "a new upgrade can start";
}

TEST_F(KelPanelTest, ConnectThatFailsEndsTheWaitAtOnce) {
  struct Case {
    DevLibHandle opened;
    std::int32_t registered;
    std::vector<std::string> calls;
  } cases[] = {{0, kKelOk, {"open 127.0.0.1 4000 admin secret"}},
               {kServer, kKelErrorNoServer, {"open 127.0.0.1 4000 admin secret", "register 5", "close 5"}}};
  for (const Case& c : cases) {
    Fakes().Reset();
    Fakes().Set([&](FakeLibraryState& s) {
      s.openHandle = c.opened;
      s.registerResult = c.registered;
    });
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(Press(), Texts{kCutShort});
    EXPECT_LT(::GetTickCount64() - start, 2000u) << "no wait for the bound";
    EXPECT_EQ(Calls(), c.calls) << "a server never handed over is closed by the worker";
    EXPECT_EQ(panel().m_hKelServer, 0);
    EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path());
  }
}

TEST_F(KelPanelTest, WaitIsBoundedAndALateServerIsClosedByTheWorker) {
  HoldOpen();
  panel().m_engine.m_timing.kelConnectLimitMs = 300;
  // The thread keeps serving its messages while it waits.
  g_ticks = 0;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &CountTick);
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_EQ(Press(), Texts{kCutShort});
  const ULONGLONG took = ::GetTickCount64() - start;
  ::KillTimer(nullptr, timer);
  EXPECT_GE(g_ticks, 3);
  EXPECT_GE(took, 290u);
  EXPECT_LT(took, 2000u);
  Fakes().Release();
  EXPECT_TRUE(PumpUntil([&] { return Calls().size() == 3; }));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"open 127.0.0.1 4000 admin secret", "register 5", "close 5"}));
  EXPECT_EQ(panel().m_hKelServer, 0);
}

TEST_F(KelPanelTest, UpgradePressedDuringTheWaitIsRefusedAndTheWaitGoesOn) {
  HoldOpen();
  std::thread user([&] {
    ASSERT_TRUE(Fakes().WaitForOpen(kOpenWaitMs));
    ::PostMessageW(panel().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_UPG_UPGRADE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Control(IDC_UPG_UPGRADE)));
    ::Sleep(300);
    Fakes().Release();
  });
  const Texts shown = Press();
  user.join();
  EXPECT_EQ(shown, Texts{L"the device is upgrading!!"});
  EXPECT_EQ(Calls(), StartedCalls()) << "one connect";
}

TEST_F(KelPanelTest, QuitDuringTheWaitEndsItQuietlyAndIsPassedOn) {
  HoldOpen();
  std::thread app([&] {
    ASSERT_TRUE(Fakes().WaitForOpen(kOpenWaitMs));
    ::PostThreadMessageW(::GetWindowThreadProcessId(dialog.m_hWnd, nullptr), WM_QUIT, 3, 0);
  });
  EXPECT_EQ(Press(), Texts{});
  app.join();
  MSG quit;
  EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit goes on to the outer loops";
  EXPECT_EQ(quit.wParam, 3u);
  Fakes().Release();
  EXPECT_TRUE(PumpUntil([&] { return Calls().size() == 3 && Calls().back() == "close 5"; }))
      << "the worker closes the server nobody waits for";
  EXPECT_EQ(panel().m_hKelServer, 0);
}

// The window goes while the panel waits for the connect: the wait ends with
// nothing shown, and the worker, let go, closes what it opens.
TEST_F(KelPanelTest, WindowClosingDuringTheWaitLeavesTheWorkerToEndByItself) {
  HoldOpen();
  g_windowToDestroy = dialog.m_hWnd;
  ASSERT_NE(::SetTimer(nullptr, 0, 200, &DestroyOnce), 0u);
  EXPECT_EQ(Press(), Texts{});
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  Fakes().Release();
  EXPECT_TRUE(PumpUntil([&] { return Calls().size() == 3 && Calls().back() == "close 5"; }));
  EXPECT_EQ(panel().m_hKelServer, 0);
}

TEST_F(KelPanelTest, ClosingDuringAnUpdateClosesTheServer) {
  EXPECT_EQ(Press(), Texts{});
  Report(30);
  Settle();
  ::DestroyWindow(dialog.m_hWnd);
  EXPECT_EQ(Calls().back(), "close 5");
  EXPECT_EQ(panel().m_hKelServer, 0);
  Report(50);  // a late report finds no window and does nothing
  Settle();
}

TEST_F(KelPanelTest, PackagePathsUpTo260CharactersAreTakenLongerOnesRefusedBeforeAnyConnect) {
  // While an upgrade is requested the file is not opened again, so any path
  // reaches the KEL path; a name without "_" fits every firmware.
  const std::wstring folder = L"C:\\" + std::wstring(240, L'f') + L"\\";
  const std::wstring fits = folder + std::wstring(260 - folder.size() - 4, L'n') + L".bin";
  ASSERT_EQ(fits.size(), 260u);
  dialog.m_bUpgradeBusy = 1;
  Fill(fits + L"x", L"admin", L"secret");
  EXPECT_EQ(Press(), Texts{L"The package path is longer than 260 characters!"});
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), L"");
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
  EXPECT_TRUE(Calls().empty()) << "nothing sent";

  dialog.m_bUpgradeBusy = 1;
  Fill(fits, L"admin", L"secret");
  EXPECT_EQ(Press(), Texts{});
  EXPECT_EQ(Calls().back(), "update 5 " + SystemAnsiText(fits));
}

}  // namespace
}  // namespace upgrade_panel_test
