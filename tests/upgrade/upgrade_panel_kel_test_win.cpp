// The upgrade panel's KEL path in a modeless main window, the library faked:
// the connect texts, the engine's KEL transport with its connect thread and
// the bounded wait for it (the window stays free meanwhile; a connect that
// fails, a closing window in the middle), the update with its progress from
// a library thread (the active look, the idle look at the end), refused and
// failed updates, the path bound, and one server connection at a time.
#include <cstring>
#include <thread>

#include "netconfig/ansi_text_win.h"
#include "tests/upgrade/panel_fixture_win.h"
#include "upgrade/library_transports_win.h"

namespace upgrade_panel_test {
namespace {

constexpr DevLibHandle kServer = 5;
const wchar_t kCutShort[] = L"\u5BC6\u7801\u9519\u8BEF";
constexpr DWORD kOpenWaitMs = 5000;

std::string Bytes(const char (&buffer)[kKelTextSize]) { return std::string(buffer, sizeof buffer); }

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
  std::vector<std::string> StartedCalls() {
    return {"open 127.0.0.1 4000 admin secret", "register 5", "update 5 " + SystemAnsiText(package.path())};
  }
  // Presses Upgrade (which returns at once) and waits until the update has
  // started.
  void PressAndWaitForTheUpdate() {
    EXPECT_EQ(Press(), Texts{});
    EXPECT_TRUE(PumpUntil([&] { return Calls().size() >= 3 && Calls().back().rfind("update ", 0) == 0; }));
  }
  // The library reports progress from a thread of its own, with the user
  // data the transport gave; the call returns without waiting for anyone.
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
  bool IdleLook() {
    return panel().m_progress.m_bShowText == 0 && BarPosition() == 99 && panel().m_progress.m_clrFrom == 0xFFFFFF;
  }
  DevLibHandle OpenServer() { return panel().m_libraryConnections->KelServer(); }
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

TEST_F(KelPanelTest, FittingPackageConnectsOnAThreadThenUpdatesWithProgress) {
  PressAndWaitForTheUpdate();
  EXPECT_EQ(Calls(), StartedCalls());
  EXPECT_EQ(panel().m_strWorkFile, package.path());
  EXPECT_EQ(OpenServer(), kServer);
  const FakeLibraryState state = Fakes().State();
  EXPECT_NE(state.openThread, ::GetCurrentThreadId()) << "the connect runs on a thread of its own";
  EXPECT_NE(state.messageCallback, nullptr);
  EXPECT_EQ(state.messageUser, panel().m_libraryConnections.get());
  EXPECT_EQ(state.progressUser, panel().m_libraryConnections.get());

  Report(40);
  EXPECT_NE(BarPosition(), 40) << "nothing changes before the panel's thread runs its messages";
  EXPECT_TRUE(PumpUntil([&] { return BarPosition() == 40; }));
  EXPECT_EQ(panel().m_progress.m_bShowText, 1) << "the active look";
  EXPECT_EQ(Press(), Texts{L"the device is upgrading!!"});
  // A server message gets a look at the server information, nothing more.
  std::thread([&] {
    state.messageCallback(kServer, kKelMessageStateChanged, 2, 0, nullptr, state.messageUser);
  }).join();
  EXPECT_EQ(Calls().back(), "info 5 156");

  Report(100, true);
  EXPECT_TRUE(PumpUntil([&] { return IdleLook(); }));
  EXPECT_EQ(Settle(), Texts{});
  // A KEL upgrade leaves its request and its fields as they are.
  EXPECT_EQ(dialog.m_bUpgradeBusy, 1);
  EXPECT_EQ(dialog.m_bUpgrading, 0);
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path());
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"secret");

  // The next upgrade closes the first server before it opens another.
  Fakes().Reset();
  PressAndWaitForTheUpdate();
  std::vector<std::string> expected{"close 5"};
  for (const std::string& call : StartedCalls()) expected.push_back(call);
  EXPECT_EQ(Calls(), expected);
}

TEST_F(KelPanelTest, ProgressOf100ReturnsTheBarToTheIdleLook) {
  PressAndWaitForTheUpdate();
  Report(100);
  EXPECT_TRUE(PumpUntil([&] { return IdleLook(); }));
}

TEST_F(KelPanelTest, RefusedOrFailedUpdateSaysUpgradeFailed) {
  Fakes().Set([](FakeLibraryState& s) { s.updateResult = kKelErrorRefused; });
  ::SendMessageW(Control(IDC_UPG_PROGRESS), PBM_SETPOS, 40, 0);
  const std::size_t atPress = boxes.boxes.size();
  EXPECT_EQ(Press(), Texts{});
  EXPECT_EQ(BoxesAfter(atPress), Texts{L"Upgrade failed!"});
  EXPECT_EQ(BarPosition(), 0);
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), L"");
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"");
  EXPECT_EQ(Text(IDC_UPG_USERNAME), L"admin");

  // An update that ends without the package installed says so too.
  Fakes().Reset();
  Fill(package.path(), L"admin", L"secret");
  PressAndWaitForTheUpdate();
  Report(60);
  const std::size_t before = boxes.boxes.size();
  Report(60, true, kKelErrorUpdateFailed);
  EXPECT_EQ(BoxesAfter(before), Texts{L"Upgrade failed!"});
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
    const std::size_t before = boxes.boxes.size();
    EXPECT_EQ(Press(), Texts{});
    EXPECT_EQ(BoxesAfter(before), Texts{kCutShort});
    EXPECT_LT(::GetTickCount64() - start, 2000u) << "no wait for the bound";
    EXPECT_EQ(Calls(), c.calls) << "a server never handed over is closed by the connect thread";
    EXPECT_EQ(OpenServer(), 0);
    EXPECT_EQ(Text(IDC_UPG_FILE_PATH), package.path());
  }
}

TEST_F(KelPanelTest, WaitIsBoundedAndALateServerIsClosedByTheConnectThread) {
  HoldOpen();
  panel().m_engine.m_timing.kelConnectLimitMs = 300;
  const ULONGLONG start = ::GetTickCount64();
  const std::size_t before = boxes.boxes.size();
  EXPECT_EQ(Press(), Texts{}) << "the window is not held while the connect runs";
  EXPECT_EQ(BoxesAfter(before), Texts{kCutShort});
  const ULONGLONG took = ::GetTickCount64() - start;
  EXPECT_GE(took, 290u);
  EXPECT_LT(took, 2000u);
  Fakes().Release();
  EXPECT_TRUE(PumpUntil([&] { return Calls().size() == 3; }));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"open 127.0.0.1 4000 admin secret", "register 5", "close 5"}));
  EXPECT_EQ(OpenServer(), 0);
}

TEST_F(KelPanelTest, UpgradePressedDuringTheConnectIsRefusedAndTheConnectGoesOn) {
  HoldOpen();
  EXPECT_EQ(Press(), Texts{});
  ASSERT_TRUE(Fakes().WaitForOpen(kOpenWaitMs));
  EXPECT_EQ(Press(), Texts{L"the device is upgrading!!"});
  Fakes().Release();
  EXPECT_TRUE(PumpUntil([&] { return Calls() == StartedCalls(); })) << "one connect";
}

// The window goes while the connect runs: nothing is shown, and the connect
// thread, let go, closes what it opens.
TEST_F(KelPanelTest, WindowClosingDuringTheConnectLeavesTheThreadToEndByItself) {
  HoldOpen();
  EXPECT_EQ(Press(), Texts{});
  ASSERT_TRUE(Fakes().WaitForOpen(kOpenWaitMs));
  const std::size_t before = boxes.boxes.size();
  ::DestroyWindow(dialog.m_hWnd);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_FALSE(panel().m_engine.Running());
  Fakes().Release();
  EXPECT_TRUE(PumpUntil([&] { return Calls().size() == 3 && Calls().back() == "close 5"; }));
  EXPECT_EQ(BoxesSince(before), Texts{});
  EXPECT_EQ(OpenServer(), 0);
}

TEST_F(KelPanelTest, ClosingDuringAnUpdateClosesTheServer) {
  PressAndWaitForTheUpdate();
  Report(30);
  EXPECT_TRUE(PumpUntil([&] { return BarPosition() == 30; }));
  ::DestroyWindow(dialog.m_hWnd);
  EXPECT_EQ(Calls().back(), "close 5");
  EXPECT_EQ(OpenServer(), 0);
  Report(50);  // a late report reaches no window and does nothing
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
  const std::size_t before = boxes.boxes.size();
  EXPECT_EQ(Press(), Texts{});
  EXPECT_EQ(BoxesAfter(before), Texts{L"The package path is longer than 260 characters!"});
  EXPECT_EQ(Text(IDC_UPG_FILE_PATH), L"");
  EXPECT_EQ(Text(IDC_UPG_PASSWORD), L"secret");
  EXPECT_EQ(dialog.m_bUpgradeBusy, 0);
  EXPECT_TRUE(Calls().empty()) << "nothing sent";

  dialog.m_bUpgradeBusy = 1;
  Fill(fits, L"admin", L"secret");
  EXPECT_EQ(Press(), Texts{});
  EXPECT_TRUE(PumpUntil([&] { return !Calls().empty() && Calls().back() == "update 5 " + SystemAnsiText(fits); }));
}

}  // namespace
}  // namespace upgrade_panel_test
