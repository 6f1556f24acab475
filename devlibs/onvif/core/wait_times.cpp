// Wait-time values to bounded durations.
#include "devlibs/onvif/core/wait_times.h"

#include <algorithm>

namespace tessaly::onvif {

WaitTimes MakeWaitTimes(int first, int second, int third) {
  WaitTimes times;
  // A positive first value is clamped to 2..60 s, so 1 gives 2000 ms and 90 gives 60000 ms; zero
  // or less keeps 5000 ms.
  if (first > 0) times.searchMs = std::clamp(first, kMinSearchSeconds, kMaxSearchSeconds) * 1000;
  times.retries = std::clamp(second, 0, kMaxRetries);
  // Only the upper bound applies here, so 1 gives 1000 ms.
  if (third > 0) times.exchangeMs = std::min(third, kMaxExchangeSeconds) * 1000;
  return times;
}

// Three exchange times per try, with retries + 1 tries: the defaults give 3 * 10000 * 1 = 30000
// ms.
int ApplyDeadlineMs(const WaitTimes& times) { return 3 * times.exchangeMs * (times.retries + 1); }

}  // namespace tessaly::onvif
