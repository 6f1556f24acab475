// The three wait-time values to bounded durations.
#include <gtest/gtest.h>

#include "devlibs/onvif/core/wait_times.h"

namespace tessaly::onvif {
namespace {

TEST(WaitTimes, ValuesAreBroughtIntoRange) {
  struct Case {
    int first, second, third;
    int searchMs, retries, exchangeMs;
  };
  const Case cases[] = {
      {5, 0, 10, 5000, 0, 10000},      // what the program passes
      {0, 0, 0, 5000, 0, 10000},       // defaults
      {-3, -1, -7, 5000, 0, 10000},
      {1, 2, 1, 2000, 2, 1000},        // the probes need two seconds
      {999, 99, 999, 60000, 3, 60000},
  };
  for (const Case& c : cases) {
    const WaitTimes times = MakeWaitTimes(c.first, c.second, c.third);
    EXPECT_EQ(times.searchMs, c.searchMs);
    EXPECT_EQ(times.retries, c.retries);
    EXPECT_EQ(times.exchangeMs, c.exchangeMs);
  }
  EXPECT_EQ(ApplyDeadlineMs(MakeWaitTimes(5, 0, 10)), 30000);
  EXPECT_EQ(ApplyDeadlineMs(MakeWaitTimes(5, 3, 60)), 720000);
}

}  // namespace
}  // namespace tessaly::onvif
