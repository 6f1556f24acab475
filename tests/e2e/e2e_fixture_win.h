// The fixture of the end-to-end tests: a fresh copy of the program per test
// with the Account.ini the test asks for, the running process and its main
// window, and the waits a test needs around a search. TearDown closes what
// is still running.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/e2e/driver/list_view_win.h"
#include "tests/e2e/driver/tessaly_process_win.h"
#include "tests/e2e/driver/tessaly_window_win.h"
#include "tests/e2e/driver/wait_win.h"

namespace tessaly::e2e {

// Account.ini texts.
inline const std::string kNewModeIni = "[SEARCHTYPE]\r\nTYPE=1\r\n";
inline const std::string kOldModeIni = "[SEARCHTYPE]\r\nTYPE=0\r\n";

// Generous limits: they catch hangs, they are not performance targets.
constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kSearchTimeoutMs = 15000;
constexpr DWORD kExitTimeoutMs = 15000;

std::ostream& operator<<(std::ostream& out, const std::wstring& text);

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program with `accountIni` beside it (none when empty) and the
  // command-line tail `tail`, and waits for its main window.
  void Start(const std::optional<std::string>& accountIni, const std::wstring& tail = L"");
  // Takes over a running instance of this test's copy (one the program
  // started itself) once its main window shows.
  void Adopt(DWORD pid);
  // The one running instance of this test's copy other than `pid`, once
  // there is one with a main window; 0 after `timeoutMs`.
  DWORD WaitForOtherInstance(DWORD pid, DWORD timeoutMs) const;

  void PressSearch() const { window->Command(IDC_SEARCH); }
  // Waits until no "Search..." wait dialog shows and the main window takes
  // input again (the dialog is modal: clicks, and a second search, must
  // wait for it). Call once the search has shown rows, so its wait is not
  // still to come.
  bool WaitForSearchEnd(DWORD timeoutMs = kSearchTimeoutMs) const;
  // Ends a New-mode search's wait early with its Cancel button, as a user
  // does; the receivers go on listing replies. Call once rows show.
  void CancelSearchWait() const;
  RemoteListView List() const { return window->List(); }
  // True once the list holds at least `rows` rows.
  bool WaitForRows(int rows, DWORD timeoutMs = kSearchTimeoutMs) const;
  // Waits until the row count has stayed the same for `quietMs`; returns it.
  int WaitForQuietList(DWORD quietMs, DWORD timeoutMs = kSearchTimeoutMs) const;
  // Index of the first row whose `column` reads `text`, or -1.
  int RowWhere(int column, const std::wstring& text) const;
  // Clicks row `row` with the mouse (the program hit-tests the cursor).
  void ClickRow(int row) const;
  void DoubleClickRow(int row) const;
  void ClickHeading(int column) const;
  // Closes the window with WM_CLOSE and expects the process to end with 0.
  void CloseAndExpectExit();
  // Writes a.b.c.d into the IP address control `id`.
  void SetAddress(UINT id, BYTE a, BYTE b, BYTE c, BYTE d) const;
  // The text of the next message box of the program (after dismissing it
  // with OK), or "(no message box)" when none shows within `timeoutMs`.
  std::wstring ReadNextBox(DWORD timeoutMs) const;

  Workspace workspace;
  std::unique_ptr<TessalyProcess> process;
  std::unique_ptr<TessalyWindow> window;
};

}  // namespace tessaly::e2e
