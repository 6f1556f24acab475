// Message boxes with the application's title, owned by the active window.
// Tests can divert them to a recorder so that no modal box blocks a test.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Shows a message box (MB_OK when `type` is 0) and returns the button pressed.
int AppMessageBox(const std::wstring& text, UINT type = MB_OK);

// While set, AppMessageBox calls `hook` instead of showing a box and returns
// its result. Pass nullptr to restore real boxes.
using MessageBoxHook = std::function<int(const std::wstring& text, UINT type)>;
void SetMessageBoxHook(MessageBoxHook hook);
