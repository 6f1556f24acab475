// tessaly_bench_discovery.exe: the Windows side of tools/bench-discovery.
// Starts a copy of Tessaly.exe in New mode, presses Search and watches the
// device list from outside, printing key=value lines: how many rows
// appeared and when (milliseconds after Search was pressed), and when the
// "Search..." wait dialog closed. The row count is answered by the
// program's user-interface thread, so a count is seen when the program
// could also show it: while the thread is busy the question waits.
// Polling the list costs the program's user-interface thread a message each
// time, so it is done every few milliseconds only.
//   tessaly_bench_discovery.exe <expected rows> [<poll ms> [<give-up ms after the last change>]]
// Flood mode: the same, and meanwhile a message (WM_NULL, sent with a time-out)
// goes to the window again and again, each timed from send to answer, as
// input would wait for the window: prints the longest and the 99th
// percentile answer from the first row on (before it the search's fixed
// pause holds the window on purpose) until the list stops growing.
//   tessaly_bench_discovery.exe --flood <expected rows> [<poll ms> [<give-up ms>]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "res/resource.h"
#include "tests/e2e/driver/tessaly_process_win.h"
#include "tests/e2e/driver/tessaly_window_win.h"
#include "tests/e2e/driver/wait_win.h"

using namespace tessaly::e2e;

namespace {

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kDefaultQuietMs = 3000;
constexpr DWORD kDefaultPollMs = 10;
// Longest wait for one answer before it counts as a hung window.
constexpr UINT kAnswerTimeoutMs = 30000;

bool WaitDialogShowing(DWORD pid, HWND main) {
  for (HWND window : DialogWindowsOf(pid)) {
    if (window != main && ::GetDlgItem(window, IDC_WAIT_CANCEL) != nullptr) return true;
  }
  return false;
}

// Sends WM_NULL and returns how long the window took to answer, in ms.
double TimeOneAnswer(HWND main) {
  const double sent = NowMs();
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &result);
  return NowMs() - sent;
}

}  // namespace

int main(int argc, char** argv) {
  const bool flood = argc > 1 && std::strcmp(argv[1], "--flood") == 0;
  if (flood) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: tessaly_bench_discovery.exe [--flood] <expected rows> [poll ms [quiet ms]]\n");
    return 2;
  }
  const int expected = std::atoi(argv[1]);
  const DWORD pollMs = argc > 2 ? static_cast<DWORD>(std::atoi(argv[2])) : kDefaultPollMs;
  const DWORD quietMs = argc > 3 ? static_cast<DWORD>(std::atoi(argv[3])) : kDefaultQuietMs;

  Workspace workspace;
  if (!workspace.ok() || !workspace.WriteAccountIni("[SEARCHTYPE]\r\nTYPE=1\r\n")) {
    std::fprintf(stderr, "cannot prepare the program copy\n");
    return 1;
  }
  std::unique_ptr<TessalyProcess> process = TessalyProcess::Launch(workspace, L"");
  HWND main = process ? process->WaitForMainWindow(kStartTimeoutMs) : nullptr;
  if (main == nullptr) {
    std::fprintf(stderr, "Tessaly.exe did not start\n");
    return 1;
  }
  TessalyWindow window(main, process->handle());
  const RemoteListView list = window.List();
  ::Sleep(500);  // let start-up work settle before the clock starts

  const double start = NowMs();
  window.Command(IDC_SEARCH);
  int rows = 0;
  double firstRowAt = -1;
  double lastRowAt = -1;
  double lastChangeAt = start;
  double dialogClosedAt = -1;
  bool dialogSeen = false;
  std::vector<double> answers;  // answer times from the first row on
  double nextPollAt = start;
  for (;;) {
    if (flood) {
      // Time answers back to back between the list polls.
      const double answer = TimeOneAnswer(main);
      if (rows > 0) answers.push_back(answer);
      if (NowMs() < nextPollAt) continue;
      nextPollAt = NowMs() + pollMs;
    }
    // The count comes from the program's user-interface thread, which may
    // keep it waiting (the search's pause): time it when it comes back.
    const int count = list.RowCount();
    const double now = NowMs();
    if (count != rows) {
      rows = count;
      lastChangeAt = now;
      if (rows > 0 && firstRowAt < 0) firstRowAt = now - start;
      lastRowAt = now - start;
    }
    if (dialogClosedAt < 0) {
      const bool showing = WaitDialogShowing(process->pid(), main);
      if (showing) dialogSeen = true;
      if (dialogSeen && !showing) dialogClosedAt = now - start;
    }
    const bool complete = rows >= expected && dialogClosedAt >= 0;
    if (complete || (now - lastChangeAt >= quietMs && now - start >= quietMs)) break;
    if (!flood) ::Sleep(pollMs);
  }
  std::printf("rows=%d\nexpected=%d\n", rows, expected);
  std::printf("first_row_ms=%.0f\nlast_row_ms=%.0f\nwait_dialog_closed_ms=%.0f\n", firstRowAt, lastRowAt, dialogClosedAt);
  if (flood && !answers.empty()) {
    std::sort(answers.begin(), answers.end());
    std::printf("answers=%zu\nlongest_answer_ms=%.1f\np99_answer_ms=%.1f\nmedian_answer_ms=%.1f\n", answers.size(),
                answers.back(), answers[answers.size() * 99 / 100], answers[answers.size() / 2]);
  }
  window.Close();
  if (!process->WaitForExit(10000)) ::TerminateProcess(process->handle(), 1);
  return 0;
}
