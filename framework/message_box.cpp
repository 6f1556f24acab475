// Application message boxes and their test hook.
#include "framework/message_box.h"

#include <utility>

#include "framework/win_app.h"

namespace {
// A function-local static is built on first call, so setting the hook works even from other static
// initializers, and the hook stays empty until SetMessageBoxHook fills it.
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int AppMessageBox(const std::wstring& text, UINT type) {
  if (Hook()) return Hook()(text, type);
  CWinApp* app = GetApp();
  // With no application object, or one with an empty name, the title falls back to the fixed
  // program name.
  std::wstring title = app != nullptr && !app->m_strAppName.empty() ? app->m_strAppName : L"Tessaly";
  HWND owner = ::GetActiveWindow();
  return ::MessageBoxW(owner, text.c_str(), title.c_str(), type);
}
