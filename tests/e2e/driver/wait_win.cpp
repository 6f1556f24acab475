// Polling waits and the millisecond clock of the end-to-end driver.
#include "tests/e2e/driver/wait_win.h"

namespace tessaly::e2e {

// The deadline is fixed on entry. The final check after the loop still counts a condition that
// became true during the last sleep.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD pollMs) {
  const double deadline = NowMs() + timeoutMs;
  while (NowMs() < deadline) {
    if (condition()) return true;
    ::Sleep(pollMs);
  }
  return condition();
}

double NowMs() {
  // The frequency is read once, on the first call. For example, 10,000,000 ticks per second gives
  // 10,000 ticks per millisecond.
  static const double ticksPerMs = [] {
    LARGE_INTEGER frequency{};
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / ticksPerMs;
}

}  // namespace tessaly::e2e
