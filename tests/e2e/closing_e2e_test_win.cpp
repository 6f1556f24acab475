// Closing the real program: WM_CLOSE after a search stops both receivers
// and the process ends promptly; the close button ends it too; message 6024
// closes only a process started with exactly "-Soft"; Escape does nothing.
// Network: networks/discovery.json.
#include <cstdio>

#include "tests/e2e/discovery_network.h"
#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

constexpr UINT kExternalClose = 6024;
// How long a window that must stay open is watched.
constexpr DWORD kStaysOpenMs = 1500;

class ClosingTest : public E2eTest {};

TEST_F(ClosingTest, WmCloseAfterASearchEndsTheProcess) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  PressSearch();
  ASSERT_TRUE(WaitForRows(kNewRowsBeforeLate));
  ASSERT_NO_FATAL_FAILURE(CancelSearchWait());
  // The late device has yet to answer: both receivers are polling sockets.
  const double closedAt = NowMs();
  window->Close();
  ASSERT_TRUE(process->WaitForExit(kExitTimeoutMs));
  std::printf("process ended %.0f ms after WM_CLOSE\n", NowMs() - closedAt);
  EXPECT_EQ(process->ExitCode(), 0u);
}

TEST_F(ClosingTest, WmCloseDuringTheSearchWaitEndsTheProcess) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  PressSearch();
  ASSERT_TRUE(WaitForRows(1));
  // The receivers stop at once; the window closes when the wait dialog's
  // search has ended.
  const double closedAt = NowMs();
  window->Close();
  ASSERT_TRUE(process->WaitForExit(kExitTimeoutMs));
  std::printf("process ended %.0f ms after WM_CLOSE during the wait\n", NowMs() - closedAt);
  EXPECT_EQ(process->ExitCode(), 0u);
}

TEST_F(ClosingTest, OldModeWmCloseWithoutASearchEndsTheProcess) {
  ASSERT_NO_FATAL_FAILURE(Start(std::nullopt));
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit());
}

TEST_F(ClosingTest, CloseButtonEndsTheProcess) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  PressSearch();
  ASSERT_TRUE(WaitForRows(kNewRowsBeforeLate));
  ASSERT_NO_FATAL_FAILURE(CancelSearchWait());
  window->Command(IDC_CLOSE);
  ASSERT_TRUE(process->WaitForExit(kExitTimeoutMs));
  EXPECT_EQ(process->ExitCode(), 0u);
}

TEST_F(ClosingTest, EscapeLeavesTheWindowOpen) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  window->Command(IDCANCEL);
  EXPECT_FALSE(process->WaitForExit(kStaysOpenMs));
  EXPECT_NE(FindMainWindow(process->pid()), nullptr);
}

struct SoftCase {
  const wchar_t* tail;
  bool closes;
};

TEST_F(ClosingTest, ExternalCloseMessageNeedsExactlySoft) {
  const SoftCase cases[] = {{L"-Soft", true}, {L"", false}, {L"-soft", false}, {L"-Soft x", false}};
  for (const SoftCase& c : cases) {
    SCOPED_TRACE("tail \"" + std::string(c.tail, c.tail + wcslen(c.tail)) + "\"");
    ASSERT_NO_FATAL_FAILURE(Start(std::nullopt, c.tail));
    window->Post(kExternalClose);
    if (c.closes) {
      ASSERT_TRUE(process->WaitForExit(kExitTimeoutMs));
      EXPECT_EQ(process->ExitCode(), 0u);
    } else {
      EXPECT_FALSE(process->WaitForExit(kStaysOpenMs));
      ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit());
    }
  }
}

}  // namespace
}  // namespace tessaly::e2e
