// Polling waits for the end-to-end driver: a condition checked every few
// milliseconds until it holds or a time limit passes, and a millisecond clock.
#pragma once

#include <windows.h>

#include <functional>

namespace tessaly::e2e {

// True as soon as `condition` holds; false when `timeoutMs` passed first.
// The condition is checked once more at the deadline.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD pollMs = 10);

// Milliseconds since an arbitrary fixed start (performance counter).
double NowMs();

}  // namespace tessaly::e2e
