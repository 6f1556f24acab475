// Mouse clicks through SetCursorPos and SendInput.
#include "tests/e2e/driver/mouse_win.h"

namespace tessaly::e2e {

namespace {

constexpr DWORD kSettleMs = 30;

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
  ::SetCursorPos(screen.x, screen.y);
  ::Sleep(kSettleMs);
  Press();
}

void DoubleClickAt(POINT screen) {
  ::SetCursorPos(screen.x, screen.y);
  ::Sleep(kSettleMs);
  Press();
  Press();
}

}  // namespace tessaly::e2e
