// The application object and the program's entry point.
#include "framework/win_app.h"


namespace {
CWinApp* g_app = nullptr;
}

CWinApp* GetApp() { return g_app; }

void AfxEnableControlContainer() {}

CWinApp::CWinApp(const wchar_t* appName) {
  // The newest constructed application becomes the global one.
  g_app = this;
  if (appName != nullptr) m_strAppName = appName;
}

CWinApp::~CWinApp() {
  // Clears the global only if no later object took its place.
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT and -1 on failure, so the loop ends on either.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return ExitInstance();
}

bool CWinApp::GetProfileBinary(const std::wstring& section, const std::wstring& entry,
                               std::vector<std::uint8_t>& data) const {
  // The profile name wins when set; otherwise the application name names the key.
  std::wstring key = L"Software\\" + (m_strProfileName.empty() ? m_strAppName : m_strProfileName) + L"\\" + section;
  DWORD type = 0;
  DWORD size = 0;
  // This first call passes no buffer and only asks for the value's size.
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), entry.c_str(), RRF_RT_REG_BINARY, &type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  data.assign(size, 0);
  // An empty value exists but has nothing to read.
  if (size == 0) return true;
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), entry.c_str(), RRF_RT_REG_BINARY, &type, data.data(), &size) !=
      ERROR_SUCCESS) {
    data.clear();
    return false;
  }
  // The second read may write fewer bytes than the first call reported, so the vector shrinks to
  // what was written.
  data.resize(size);
  return true;
}
