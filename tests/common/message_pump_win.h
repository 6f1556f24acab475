// Message pumping for tests that drive windows on their own thread.
#pragma once

#include <windows.h>

// Runs the messages already posted to this thread.
inline void PumpPending() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// Runs this thread's messages until `done()` holds or `ms` pass; true when
// it holds.
template <typename Done>
bool PumpUntil(Done done, DWORD ms = 10000) {
  const ULONGLONG until = ::GetTickCount64() + ms;
  while (!done()) {
    if (::GetTickCount64() >= until) return false;
    PumpPending();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}
