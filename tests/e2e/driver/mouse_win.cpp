// Mouse clicks through SetCursorPos and SendInput.
#include "tests/e2e/driver/mouse_win.h"

namespace tessaly::e2e {

namespace {

constexpr DWORD kSettleMs = 30;
constexpr DWORD kDoubleClickMarginMs = 50;

DWORD g_lastClickTick = 0;

// A click soon after the previous one would make a double click of the pair
// (a header then reports HDN_ITEMDBLCLICK instead of a click): wait until
// the double-click time has passed, as separate clicks of a user do.
void WaitOutDoubleClickTime() {
  const DWORD spacing = ::GetDoubleClickTime() + kDoubleClickMarginMs;
  const DWORD elapsed = ::GetTickCount() - g_lastClickTick;
  if (g_lastClickTick != 0 && elapsed < spacing) ::Sleep(spacing - elapsed);
}

void Button(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  ::SendInput(1, &input, sizeof input);
}

void Press() {
  Button(MOUSEEVENTF_LEFTDOWN);
  Button(MOUSEEVENTF_LEFTUP);
}

}  // namespace

void ClickAt(POINT screen) {
  WaitOutDoubleClickTime();
  ::SetCursorPos(screen.x, screen.y);
  ::Sleep(kSettleMs);
  Press();
  g_lastClickTick = ::GetTickCount();
}

void DoubleClickAt(POINT screen) {
  WaitOutDoubleClickTime();
  ::SetCursorPos(screen.x, screen.y);
  ::Sleep(kSettleMs);
  Press();
  Press();
  g_lastClickTick = ::GetTickCount();
}

}  // namespace tessaly::e2e
