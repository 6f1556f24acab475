// The meaning of the three values of TM_NET_SetWaitTime (the program passes
// 5, 0, 10): first, how long a search lasts at most, in seconds; second,
// how many more times an exchange that got no answer is tried; third, how
// long one exchange with a device may take, in seconds. Out-of-range
// values are brought into range; 0 or less gives the default.
#pragma once

namespace tessaly::onvif {

struct WaitTimes {
  int searchMs = 5000;
  int retries = 0;
  int exchangeMs = 10000;
};

constexpr int kMinSearchSeconds = 2;   // the probes and their answers need about 1.7 s
constexpr int kMaxSearchSeconds = 60;
constexpr int kMaxRetries = 3;
constexpr int kMaxExchangeSeconds = 60;

WaitTimes MakeWaitTimes(int first, int second, int third);

// Bound of a whole login check and of a whole TM_NET_SetNetParam: a few
// exchanges may time out, but no thread is held for ever.
int ApplyDeadlineMs(const WaitTimes& times);

}  // namespace tessaly::onvif
