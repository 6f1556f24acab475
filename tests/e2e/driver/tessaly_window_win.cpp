// Driving the main window and its dialogs from another process.
#include "tests/e2e/driver/tessaly_window_win.h"

#include <commctrl.h>

#include "res/resource.h"
#include "tests/e2e/driver/remote_memory_win.h"
#include "tests/e2e/driver/tessaly_process_win.h"
#include "tests/e2e/driver/wait_win.h"

namespace tessaly::e2e {

namespace {
constexpr DWORD kMessageTimeoutMs = 5000;
constexpr int kMessageBoxTextId = 0xFFFF;  // the text static of a system message box
constexpr int kToolTipCapacity = 256;      // characters
}  // namespace

TessalyWindow::TessalyWindow(HWND main, HANDLE process) : m_main(main), m_process(process) {
  ::GetWindowThreadProcessId(main, &m_pid);
}

LRESULT TessalyWindow::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
  DWORD_PTR result = 0;
  // A timeout or failure also returns 0, which callers cannot tell apart from a real result of 0.
  if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result)) return 0;
  return static_cast<LRESULT>(result);
}

RemoteListView TessalyWindow::List() const { return RemoteListView(Control(IDC_LIST_DEVICES), m_process); }

void TessalyWindow::Command(UINT id, WORD code) const {
  // Posted rather than sent, so the call returns at once even if the handler opens a modal dialog;
  // lParam carries the control's handle, as a control notification would.
  Post(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Control(id)));
}

std::wstring TessalyWindow::Text(UINT id) const { return WindowTextOf(Control(id)); }

void TessalyWindow::SetText(UINT id, const std::wstring& text) const {
  // WM_SETTEXT is one of the messages the system carries across processes, so a local pointer
  // works here, unlike IPM_GETADDRESS in Address.
  Send(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Start 0 and end -1 select all of the edit's text.
void TessalyWindow::SelectAll(UINT id) const { Send(Control(id), EM_SETSEL, 0, -1); }

void TessalyWindow::Type(UINT id, const std::wstring& text) const {
  HWND edit = Control(id);
  const LRESULT length = Send(edit, WM_GETTEXTLENGTH, 0, 0);
  DWORD_PTR selection = 0;
  ::SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &selection);
  // Keep a selection made on purpose (SelectAll); otherwise type at the end.
  if (LOWORD(selection) == HIWORD(selection)) Send(edit, EM_SETSEL, length, length);
  // Each character goes through the edit's own WM_CHAR handling (repeat count 1), so its length
  // limit and character filters apply as they would to typing.
  for (wchar_t c : text) Send(edit, WM_CHAR, c, 1);
}

std::wstring TessalyWindow::Address(UINT id) const {
  RemoteMemory remote(m_process, sizeof(DWORD));
  DWORD value = 0;
  if (!remote.Write(0, &value, sizeof value)) return {};
  // IPM_GETADDRESS writes the DWORD through its pointer, so the pointer has to be valid in the
  // program; its result counts the fields that are not blank, and 0 gives empty text.
  const LRESULT fields = Send(Control(id), IPM_GETADDRESS, 0, remote.address());
  if (fields == 0 || !remote.Read(0, &value, sizeof value)) return {};
  return std::to_wstring(FIRST_IPADDRESS(value)) + L"." + std::to_wstring(SECOND_IPADDRESS(value)) + L"." +
         std::to_wstring(THIRD_IPADDRESS(value)) + L"." + std::to_wstring(FOURTH_IPADDRESS(value));
}

bool TessalyWindow::Checked(UINT id) const { return Send(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool TessalyWindow::Enabled(UINT id) const { return ::IsWindowEnabled(Control(id)) != FALSE; }
bool TessalyWindow::Visible(UINT id) const { return ::IsWindowVisible(Control(id)) != FALSE; }

RECT TessalyWindow::ScreenRect(UINT id) const {
  RECT rect{};
  ::GetWindowRect(Control(id), &rect);
  return rect;
}

int TessalyWindow::ComboSelection(UINT id) const {
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(Control(id), CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result);
  // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected; after a timeout the result stays 0.
  return static_cast<int>(static_cast<LRESULT>(result));
}

void TessalyWindow::PickComboItem(UINT id, int index) const {
  Send(Control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification that a user's pick would cause is
  // posted here.
  Command(id, CBN_SELCHANGE);
}

std::wstring TessalyWindow::ToolTip(UINT id) const {
  // Tool tips are top-level windows of the program; ask each for a tool
  // registered on the control.
  const std::vector<HWND> tips = TopLevelWindowsOf(m_pid, TOOLTIPS_CLASSW);
  const HWND control = Control(id);
  RemoteMemory remote(m_process, sizeof(TTTOOLINFOW) + kToolTipCapacity * sizeof(wchar_t));
  for (HWND tip : tips) {
    const int tools = static_cast<int>(Send(tip, TTM_GETTOOLCOUNT, 0, 0));
    for (int index = 0; index < tools; ++index) {
      TTTOOLINFOW info{};
      info.cbSize = sizeof info;
      // The block holds the TTTOOLINFOW record followed by a 256-character text buffer; lpszText
      // points into that buffer, since the tool tip writes the tool's text there.
      info.lpszText = static_cast<LPWSTR>(remote.at(sizeof info));
      // The buffer is written as zeros on every round, so the text read back ends in a null.
      std::wstring text(kToolTipCapacity, L'\0');
      if (!remote.Write(0, &info, sizeof info) ||
          !remote.Write(sizeof info, text.data(), text.size() * sizeof(wchar_t)) ||
          !Send(tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(index), remote.address()) || !remote.Read(0, &info, sizeof info) ||
          !remote.Read(sizeof info, text.data(), text.size() * sizeof(wchar_t))) {
        continue;
      }
      // With TTF_IDISHWND, uId holds the tool's window handle; otherwise the tool belongs to the
      // window in hwnd.
      const bool onControl = (info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(info.uId) == control
                                                           : info.hwnd == control;
      // c_str() cuts the buffer at its first null.
      if (onControl) return text.c_str();
    }
  }
  return {};
}

void TessalyWindow::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
  ::PostMessageW(m_main, message, wParam, lParam);
}

HWND TessalyWindow::MessageBoxWindow() const {
  for (HWND window : DialogWindowsOf(m_pid)) {
    // A message box is recognised as a visible dialog, other than the main window, that holds the
    // message-box text static.
    if (window != m_main && ::IsWindowVisible(window) && ::GetDlgItem(window, kMessageBoxTextId) != nullptr) return window;
  }
  return nullptr;
}

HWND TessalyWindow::WaitForMessageBox(DWORD timeoutMs) const {
  HWND box = nullptr;
  // Returns null when no box appears within `timeoutMs`.
  WaitUntil([&] { return (box = MessageBoxWindow()) != nullptr; }, timeoutMs);
  return box;
}

std::wstring TessalyWindow::MessageBoxText(HWND box) { return WindowTextOf(::GetDlgItem(box, kMessageBoxTextId)); }

// Posting an OK click closes the box as its OK button would, without waiting for the code behind
// it.
void TessalyWindow::DismissMessageBox(HWND box) { ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

HWND TessalyWindow::WaitDialog() const {
  for (HWND window : DialogWindowsOf(m_pid)) {
    if (window != m_main && ::IsWindowVisible(window) && ::GetDlgItem(window, IDC_WAIT_CANCEL) != nullptr) return window;
  }
  return nullptr;
}

void TessalyWindow::CancelWaitDialog(HWND dialog) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_WAIT_CANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_WAIT_CANCEL)));
}

}  // namespace tessaly::e2e
