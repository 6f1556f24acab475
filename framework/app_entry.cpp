// The program's entry point: hands the instance and the command-line tail to
// the application object and runs it.
#include "core/command_line.h"
#include "framework/win_app.h"
#include "framework/wnd.h"

extern "C" int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  CWinApp* app = GetApp();
  if (app == nullptr) return 1;
  app->m_hInstance = instance;
  app->m_strCmdLineTail = tessaly::CommandLineTail(::GetCommandLineW());
  BOOL keepRunning = GuardedCall([app] { return app->InitInstance(); }, BOOL{FALSE});
  return keepRunning ? app->Run() : app->ExitInstance();
}
