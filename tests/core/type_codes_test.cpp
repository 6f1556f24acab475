// The type-code ranges and what each chooses: the modify path, the SDK
// login of the ModifyRequest path, the port checks, the RTSP port field,
// the upgrade transport; and how the code is read from its text.
#include "core/type_codes.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// Like atoi: leading blanks are skipped, a sign is taken, reading stops at the first non-digit,
// and empty text gives 0.
TEST(TypeCodeOf, ReadsTheLeadingNumber) {
  EXPECT_EQ(TypeCodeOf(L"300"), 300);
  EXPECT_EQ(TypeCodeOf(L" 650x"), 650);
  EXPECT_EQ(TypeCodeOf(L"-5"), -5);
  EXPECT_EQ(TypeCodeOf(L""), 0);
}

// Below 500, negatives included, is UDP. 500..899 is the extended UDP path. 900 and above is
// ONVIF.
TEST(ChooseModifyPath, ByTypeCode) {
  const struct {
    int type;
    ModifyPath path;
  } cases[] = {
      {-5, ModifyPath::kOverUdp},     {0, ModifyPath::kOverUdp},     {499, ModifyPath::kOverUdp},
      {500, ModifyPath::kOverUdpEx},  {899, ModifyPath::kOverUdpEx}, {900, ModifyPath::kOverOnvif},
      {1200, ModifyPath::kOverOnvif},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseModifyPath(c.type), c.path) << c.type;
}

// From 500 up, the SDK login, the HTTP-only port range and the locked RTSP port all apply. The DVR
// port checks are skipped only from 800. The RTSP port follows HTTP only for 500..699. Codes below
// 500 get none of these.
TEST(TypeCodeRules, SdkLoginPortChecksAndTheRtspField) {
  const struct {
    int type;
    bool sdkLogin, httpOnly, dvrUnchecked, locked, follows;
  } cases[] = {
      {300, false, false, false, false, false}, {499, false, false, false, false, false},
      {500, true, true, false, true, true},     {550, true, true, false, true, true},
      {699, true, true, false, true, true},     {700, true, true, false, true, false},
      {799, true, true, false, true, false},    {800, true, true, true, true, false},
      {950, true, true, true, true, false},     {-1, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProvedBySdkLogin(c.type), c.sdkLogin) << c.type;
    EXPECT_EQ(HttpPortRangeOnly(c.type), c.httpOnly) << c.type;
    EXPECT_EQ(PortsUncheckedForDvr(c.type), c.dvrUnchecked) << c.type;
    EXPECT_EQ(RtspPortLocked(c.type), c.locked) << c.type;
    EXPECT_EQ(RtspPortFollowsHttp(c.type), c.follows) << c.type;
  }
}

// Ranges: 0..99 and 300..499 plain stream, 100..199 KEL, 200..249 and 700..799 web-tracked,
// 250..299 ping-tracked, 500..699 and 800..899 device SDK, 900..999 refused, and 1000 up to
// INT_MAX web-tracked. Every negative code, down to INT_MIN, goes to KEL.
TEST(ChooseUpgradeTransport, ByTypeCode) {
  using K = UpgradeTransportKind;
  struct Case {
    int type;
    K kind;
  } cases[] = {
      {0, K::kPlainStream},
      {99, K::kPlainStream},
      {100, K::kKel},
      {199, K::kKel},
      {200, K::kWebTrackedStream},
      {249, K::kWebTrackedStream},
      {250, K::kPingTrackedStream},
      {299, K::kPingTrackedStream},
      {300, K::kPlainStream},
      {499, K::kPlainStream},
      {500, K::kDeviceSdk},
      {699, K::kDeviceSdk},
      {700, K::kWebTrackedStream},
      {799, K::kWebTrackedStream},
      {800, K::kDeviceSdk},
      {899, K::kDeviceSdk},
      {900, K::kOnvifRefused},
      {950, K::kOnvifRefused},
      {999, K::kOnvifRefused},
      {1000, K::kWebTrackedStream},
      {2147483647, K::kWebTrackedStream},
      {-1, K::kKel},
      {-2147483647 - 1, K::kKel},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseUpgradeTransport(c.type), c.kind) << c.type;
}

// 500..699 also upgrades over the SDK, yet only 800..899 sets the flag to 1.
TEST(SdkUpgradeLoginFlag, OnlyFrom800To899) {
  for (int type : {500, 699, 799, 900}) EXPECT_EQ(SdkUpgradeLoginFlag(type), 0) << type;
  for (int type : {800, 850, 899}) EXPECT_EQ(SdkUpgradeLoginFlag(type), 1) << type;
}

}  // namespace
}  // namespace tessaly
