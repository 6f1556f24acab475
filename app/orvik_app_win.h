// COrvikApp: the application object. It brings up GDI+, the common controls
// and Winsock 2.2, reads the "-Soft" switch, and runs the main window as a
// modal dialog; when the window ends, the program ends.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "framework/dialog.h"
#include "framework/win_app.h"

class COrvikApp : public CWinApp {
 public:
  COrvikApp();
  ~COrvikApp() override;
  BOOL InitInstance() override;

  // 1 when the whole command-line tail is exactly "-Soft".
  int m_bSoftStart = 0;

 protected:
  // The steps of InitInstance that touch process-wide services, virtual so a
  // test can check their order without a real Winsock or window.
  virtual bool StartWinsock();
  virtual void StopWinsock();
  virtual std::unique_ptr<CDialog> CreateMainWindow();

 private:
  ULONG_PTR m_gdiplusToken = 0;
};

// The one application object; null in test executables that have none.
COrvikApp* TheApp();
