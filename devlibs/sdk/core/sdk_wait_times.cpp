// Wait times from the three values of QV_NET_SetWaitTime.
#include "devlibs/sdk/core/sdk_wait_times.h"

#include <algorithm>

namespace tessaly::sdk {

namespace {

constexpr std::int32_t kLongestWaitSeconds = 60;
constexpr std::int32_t kMostRetries = 3;

// Seconds from 1 to 60 become milliseconds, e.g. 5 gives 5000; 0, negatives and anything above 60
// keep the fallback.
std::uint32_t SecondsOr(std::int32_t seconds, std::uint32_t fallbackMs) {
  if (seconds < 1 || seconds > kLongestWaitSeconds) return fallbackMs;
  return static_cast<std::uint32_t>(seconds) * 1000;
}

}  // namespace

SdkWaitTimes MakeSdkWaitTimes(std::int32_t first, std::int32_t second, std::int32_t third) {
  SdkWaitTimes times;
  // The fallbacks are the struct's own defaults, so out-of-range values leave 5000 and 10000.
  times.connectMs = SecondsOr(first, times.connectMs);
  // Retries are clamped rather than rejected: -2 gives 0 and 7 gives 3.
  times.connectRetries = static_cast<std::uint32_t>(std::clamp(second, 0, kMostRetries));
  times.answerMs = SecondsOr(third, times.answerMs);
  return times;
}

}  // namespace tessaly::sdk
