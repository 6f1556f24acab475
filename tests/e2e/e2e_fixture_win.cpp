// The end-to-end fixture: starting, adopting and closing the program, and
// the waits around searches.
#include "tests/e2e/e2e_fixture_win.h"

#include <commctrl.h>

#include <ostream>

#include "tests/e2e/driver/mouse_win.h"

namespace tessaly::e2e {

namespace {
// Poll interval of the row, search-end and other-instance waits. The click pause gives the program
// time to act on mouse input before the test's next step.
constexpr DWORD kRowPollMs = 20;
constexpr DWORD kClickSettleMs = 150;
}  // namespace

// Lets gtest messages show wide text. Every character above 0x7F prints as '?', so Chinese message
// box text appears only as question marks.
std::ostream& operator<<(std::ostream& out, const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return out << narrow;
}

void E2eTest::SetUp() {
  ASSERT_TRUE(workspace.ok()) << workspace.error();
}

// A program still running gets WM_CLOSE and is killed with exit code 1 if it has not ended within
// kExitTimeoutMs. EndRunningPrograms then deals with instances the program started itself.
void E2eTest::TearDown() {
  if (process && process->Running()) {
    if (window) window->Close();
    if (!process->WaitForExit(kExitTimeoutMs)) ::TerminateProcess(process->handle(), 1);
  }
  window.reset();
  process.reset();
  workspace.EndRunningPrograms();
}

// A failed ASSERT returns only from this void helper, which is why the tests wrap calls in
// ASSERT_NO_FATAL_FAILURE.
void E2eTest::Start(const std::optional<std::string>& accountIni, const std::wstring& tail) {
  if (accountIni) {
    ASSERT_TRUE(workspace.WriteAccountIni(*accountIni));
  }
  process = TessalyProcess::Launch(workspace, tail);
  ASSERT_NE(process, nullptr) << "CreateProcess failed: " << ::GetLastError();
  HWND main = process->WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(main, nullptr) << "no main window; process exit code " << process->ExitCode();
  window = std::make_unique<TessalyWindow>(main, process->handle());
}

// The old window is dropped first because it belongs to the process being replaced.
void E2eTest::Adopt(DWORD pid) {
  window.reset();
  process = TessalyProcess::Open(pid);
  ASSERT_NE(process, nullptr);
  HWND main = process->WaitForMainWindow(kStartTimeoutMs);
  ASSERT_NE(main, nullptr);
  window = std::make_unique<TessalyWindow>(main, process->handle());
}

// Picks the first running id other than `pid` that has a main window. When the wait times out,
// `other` stays 0.
DWORD E2eTest::WaitForOtherInstance(DWORD pid, DWORD timeoutMs) const {
  DWORD other = 0;
  WaitUntil(
      [&] {
        for (DWORD id : workspace.RunningProgramIds()) {
          if (id != pid && FindMainWindow(id) != nullptr) {
            other = id;
            return true;
          }
        }
        return false;
      },
      timeoutMs, kRowPollMs);
  return other;
}

// The main window stays disabled while the modal dialog runs, so both conditions must hold. A
// dialog that has not appeared yet also passes, which is why callers wait for rows first.
bool E2eTest::WaitForSearchEnd(DWORD timeoutMs) const {
  return WaitUntil([&] { return window->WaitDialog() == nullptr && ::IsWindowEnabled(window->handle()); }, timeoutMs,
                   kRowPollMs);
}

void E2eTest::CancelSearchWait() const {
  if (HWND dialog = window->WaitDialog()) TessalyWindow::CancelWaitDialog(dialog);
  ASSERT_TRUE(WaitForSearchEnd());
}

bool E2eTest::WaitForRows(int rows, DWORD timeoutMs) const {
  return WaitUntil([&] { return List().RowCount() >= rows; }, timeoutMs, kRowPollMs);
}

// Every change in the row count restarts the quiet timer. With quietMs 500 and rows arriving at 0,
// 300 and 600 ms, the wait ends near 1100 ms. On timeout it returns the last count seen.
int E2eTest::WaitForQuietList(DWORD quietMs, DWORD timeoutMs) const {
  const double deadline = NowMs() + timeoutMs;
  int count = List().RowCount();
  double since = NowMs();
  while (NowMs() < deadline) {
    ::Sleep(kRowPollMs);
    int now = List().RowCount();
    if (now != count) {
      count = now;
      since = NowMs();
    } else if (NowMs() - since >= quietMs) {
      break;
    }
  }
  return count;
}

int E2eTest::RowWhere(int column, const std::wstring& text) const {
  const RemoteListView list = List();
  const int count = list.RowCount();
  for (int row = 0; row < count; ++row) {
    if (list.Text(row, column) == text) return row;
  }
  return -1;
}

// A row without a position fails the test before any click is made.
void E2eTest::ClickRow(int row) const {
  std::optional<POINT> point = List().RowPoint(row);
  ASSERT_TRUE(point.has_value()) << "row " << row << " has no position";
  ClickAt(*point);
  ::Sleep(kClickSettleMs);
}

void E2eTest::DoubleClickRow(int row) const {
  std::optional<POINT> point = List().RowPoint(row);
  ASSERT_TRUE(point.has_value()) << "row " << row << " has no position";
  DoubleClickAt(*point);
  ::Sleep(kClickSettleMs);
}

void E2eTest::ClickHeading(int column) const {
  std::optional<POINT> point = List().HeadingPoint(column);
  ASSERT_TRUE(point.has_value()) << "heading " << column << " has no position";
  ClickAt(*point);
  ::Sleep(kClickSettleMs);
}

void E2eTest::CloseAndExpectExit() {
  window->Close();
  ASSERT_TRUE(process->WaitForExit(kExitTimeoutMs));
  EXPECT_EQ(process->ExitCode(), 0u);
}

// The message is sent, not posted, so the control holds the address when the call returns.
// MAKEIPADDRESS packs a.b.c.d into one LPARAM.
void E2eTest::SetAddress(UINT id, BYTE a, BYTE b, BYTE c, BYTE d) const {
  ::SendMessageW(window->Control(id), IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
}

// After reading, the box is dismissed and the wait lasts until it is gone or hidden, so the next
// call does not find the same box. If nothing could be read within 5 s, the text returned is
// empty.
std::wstring E2eTest::ReadNextBox(DWORD timeoutMs) const {
  constexpr DWORD kBoxTextTimeoutMs = 5000;
  HWND box = window->WaitForMessageBox(timeoutMs);
  if (box == nullptr) return L"(no message box)";
  // The box can show before its text can be read back from another process.
  std::wstring text;
  WaitUntil([&] { return !(text = TessalyWindow::MessageBoxText(box)).empty(); }, kBoxTextTimeoutMs);
  TessalyWindow::DismissMessageBox(box);
  WaitUntil([&] { return !::IsWindow(box) || !::IsWindowVisible(box); }, kBoxTextTimeoutMs);
  return text;
}

}  // namespace tessaly::e2e
