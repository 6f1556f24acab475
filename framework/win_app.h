// CWinApp: the one application object. The framework's entry point hands it
// the instance and the command-line tail, runs InitInstance and, when that
// returns FALSE, exits with ExitInstance's code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CWnd;

class CWinApp {
 public:
  explicit CWinApp(const wchar_t* appName = nullptr);
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;
  virtual ~CWinApp();

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // Message loop for applications whose InitInstance returns TRUE.
  virtual int Run();

  // The settings store of the application: values under
  // HKEY_CURRENT_USER\Software\<profile name>\<section>. Returns false when
  // the value does not exist.
  bool GetProfileBinary(const std::wstring& section, const std::wstring& entry, std::vector<std::uint8_t>& data) const;

  HINSTANCE m_hInstance = nullptr;
  // The command line after the program name and the one blank that
  // separates them ("" when there are no arguments).
  std::wstring m_strCmdLineTail;
  CWnd* m_pMainWnd = nullptr;
  std::wstring m_strAppName;
  std::wstring m_strProfileName;
};

// The application object, or null before it is constructed.
CWinApp* GetApp();

// Nothing to do: the program hosts no embedded controls. Kept so start-up
// reads as the steps it performs.
void AfxEnableControlContainer();
