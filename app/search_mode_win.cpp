// Search-mode setting and the two ways the program restarts itself: the
// NEW button starts a fresh instance through the shell (no arguments) and
// exits; the combo box and the OLD button start one with this process's own
// command line and close the window.
#include "app/search_mode_win.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "app/orvik_dlg_win.h"
#include "framework/win_app.h"

namespace {
const wchar_t kSection[] = L"SEARCHTYPE";
const wchar_t kKey[] = L"TYPE";
constexpr DWORD kNormalPriorityClass = 0x20;

std::wstring ModuleDirectory() {
  wchar_t path[256] = {};
  ::GetModuleFileNameW(nullptr, path, 256);
  std::wstring text = path;
  std::size_t slash = text.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}
}  // namespace

std::wstring AccountIniPath() { return ModuleDirectory() + L"Account.ini"; }

int ReadSearchType() {
  return static_cast<int>(::GetPrivateProfileIntW(kSection, kKey, 0, AccountIniPath().c_str()));
}

void WriteSearchType(int type) {
  ::WritePrivateProfileStringW(kSection, kKey, type == 0 ? L"0" : L"1", AccountIniPath().c_str());
}

void COrvikDlg::OnNewButton() {
  if (m_nSearchType == 0) {
    WriteSearchType(1);
    m_nSearchType = 1;
  } else {
    WriteSearchType(0);
    m_nSearchType = 0;
  }
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  ::ShellExecuteW(nullptr, L"OPEN", path, nullptr, nullptr, SW_SHOWNORMAL);
  // The runtime's normal exit: static objects go (GDI+ shuts down); the
  // system ends the receivers and closes the sockets.
  std::exit(0);
}

void COrvikDlg::OnSearchTypeChanged() {
  int index = m_comboSearchType.GetCurSel();
  if (index == 0 || index == 1) {
    WriteSearchType(index);
    m_nSearchType = index;
  }
  m_bRestarting = 1;
  Restart();
}

void COrvikDlg::OnOldButton() {
  WriteSearchType(0);
  m_nSearchType = 0;
  m_bRestarting = 1;
  Restart();
}

void COrvikDlg::Restart() {
  wchar_t path[256] = {};
  ::GetModuleFileNameW(nullptr, path, 256);
  std::wstring commandLine = ::GetCommandLineW();
  STARTUPINFOW startup{};
  ::GetStartupInfoW(&startup);
  PROCESS_INFORMATION process{};
  BOOL created = ::CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE, kNormalPriorityClass, nullptr,
                                  nullptr, &startup, &process);
  if (created) {
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    CWinApp* app = GetApp();
    HWND mainWindow = app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->m_hWnd : nullptr;
    if (mainWindow != nullptr) {
      ::PostMessageW(mainWindow, WM_CLOSE, 0, 0);
      return;
    }
  }
  ::ExitProcess(0xFFFFFFFFu);
}
