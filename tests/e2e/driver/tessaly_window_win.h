// The main window of a running Tessaly, driven from another process the way
// a user would drive it: buttons, edits, IP address fields, the hidden mode
// combo box, the device list, message boxes, the "Search..." wait dialog and
// closing. Commands are posted, not sent, because several handlers run a
// modal loop (the search waits) or end the process (the NEW button).
#pragma once

#include <windows.h>

#include <string>

#include "tests/e2e/driver/list_view_win.h"

namespace tessaly::e2e {

class TessalyWindow {
 public:
  // `process` is the program's handle with the memory rights of RemoteMemory.
  TessalyWindow(HWND main, HANDLE process);

  HWND handle() const { return m_main; }
  HWND Control(UINT id) const { return ::GetDlgItem(m_main, static_cast<int>(id)); }
  RemoteListView List() const;

  // Posts WM_COMMAND with `code` from control `id`, as the control would.
  void Command(UINT id, WORD code = BN_CLICKED) const;
  std::wstring Text(UINT id) const;
  // WM_SETTEXT: the control's text changes as if pasted (edits notify EN_CHANGE).
  void SetText(UINT id, const std::wstring& text) const;
  // Types `text` at the end of an edit, one WM_CHAR per character.
  void Type(UINT id, const std::wstring& text) const;
  // Selects the whole text of an edit, so typing replaces it.
  void SelectAll(UINT id) const;
  // Dotted text of an IP address control; empty when it is blank.
  std::wstring Address(UINT id) const;
  bool Checked(UINT id) const;
  bool Enabled(UINT id) const;
  bool Visible(UINT id) const;
  RECT ScreenRect(UINT id) const;
  int ComboSelection(UINT id) const;
  // Selects `index` in a combo box and notifies CBN_SELCHANGE, as a user's pick does.
  void PickComboItem(UINT id, int index) const;
  // The tool tip text the program registered for control `id`; empty when none.
  std::wstring ToolTip(UINT id) const;
  void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void Close() const { Post(WM_CLOSE); }

  // A message box of the program that is showing, or null.
  HWND MessageBoxWindow() const;
  HWND WaitForMessageBox(DWORD timeoutMs) const;
  static std::wstring MessageBoxText(HWND box);
  static void DismissMessageBox(HWND box);

  // The "Search..." wait dialog while it shows, or null.
  HWND WaitDialog() const;
  // Presses its Cancel button (1048).
  static void CancelWaitDialog(HWND dialog);

 private:
  LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;
  HWND m_main;
  HANDLE m_process;
  DWORD m_pid = 0;
};

}  // namespace tessaly::e2e
