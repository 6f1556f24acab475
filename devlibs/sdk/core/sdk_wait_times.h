// The meaning of QV_NET_SetWaitTime(first, second, third) (the program
// passes 5, 0, 10): first = how long a connect may take, in seconds;
// second = how many more times a failed connect is tried; third = how long
// the library waits for each answer the device owes, in seconds.
#pragma once

#include <cstdint>

namespace tessaly::sdk {

struct SdkWaitTimes {
  std::uint32_t connectMs = 5000;   // first: 1 to 60 s; 0 or less, or more than 60: 5 s
  std::uint32_t connectRetries = 0; // second: 0 to 3 (below 0: 0, above 3: 3)
  std::uint32_t answerMs = 10000;   // third: 1 to 60 s; 0 or less, or more than 60: 10 s
};

SdkWaitTimes MakeSdkWaitTimes(std::int32_t first, std::int32_t second, std::int32_t third);

}  // namespace tessaly::sdk
