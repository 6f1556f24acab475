// Application start-up and shutdown.
#include "app/orvik_app_win.h"

#include <commctrl.h>
#include "framework/gdiplus_include.h"
#include <winsock2.h>

#include "app/orvik_dlg_win.h"
#include "core/command_line.h"

namespace {
COrvikApp* g_orvikApp = nullptr;
}

COrvikApp* TheApp() { return g_orvikApp; }

COrvikApp::COrvikApp() : CWinApp(nullptr) {
  g_orvikApp = this;
  m_strAppName = L"Tessaly";
  // Every skin image is drawn with GDI+, so it is up before any window
  // exists. A failure is not fatal: the images then simply do not draw.
  Gdiplus::GdiplusStartupInput input;
  input.GdiplusVersion = 1;
  input.DebugEventCallback = nullptr;
  input.SuppressBackgroundThread = FALSE;
  input.SuppressExternalCodecs = FALSE;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
}

COrvikApp::~COrvikApp() {
  Gdiplus::GdiplusShutdown(m_gdiplusToken);
  if (g_orvikApp == this) g_orvikApp = nullptr;
}

bool COrvikApp::StartWinsock() {
  WSADATA data{};
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
    ::WSACleanup();
    return false;
  }
  return true;
}

void COrvikApp::StopWinsock() { ::WSACleanup(); }

std::unique_ptr<CDialog> COrvikApp::CreateMainWindow() { return std::make_unique<COrvikDlg>(); }

BOOL COrvikApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{sizeof controls, 0xFF};
  ::InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  AfxEnableControlContainer();
  if (!StartWinsock()) return FALSE;
  m_bSoftStart = tessaly::IsSoftStart(m_strCmdLineTail) ? 1 : 0;
  std::unique_ptr<CDialog> dialog = CreateMainWindow();
  m_pMainWnd = dialog.get();
  dialog->DoModal();
  // Winsock goes before the window object; the window has already closed
  // every socket and stopped its threads on its way out.
  StopWinsock();
  dialog.reset();
  m_pMainWnd = nullptr;
  return FALSE;
}
