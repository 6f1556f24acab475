// The type-code ranges of the modify, the port fields and the upgrade.
#include "core/type_codes.h"

#include "core/field_integer.h"

namespace tessaly {

namespace {

// Each rule has its own threshold, so changing one moves only the functions that use it.
constexpr int kFirstOverUdpEx = 500;
constexpr int kFirstOverOnvif = 900;
constexpr int kFirstSdkLogin = 500;
constexpr int kFirstLockedRtsp = 500;
constexpr int kFirstRtspNotFollowing = 700;
constexpr int kFirstHttpRangeOnly = 500;
constexpr int kFirstUncheckedDvr = 800;

}  // namespace

int TypeCodeOf(std::wstring_view text) { return ReadFieldInteger(text); }

ModifyPath ChooseModifyPath(int typeCode) {
  // The ONVIF test comes first because the kOverUdpEx test alone would also match 900 and above.
  if (typeCode >= kFirstOverOnvif) return ModifyPath::kOverOnvif;
  if (typeCode >= kFirstOverUdpEx) return ModifyPath::kOverUdpEx;
  return ModifyPath::kOverUdp;
}

bool ProvedBySdkLogin(int typeCode) { return typeCode >= kFirstSdkLogin; }

bool PortsUncheckedForDvr(int typeCode) { return typeCode >= kFirstUncheckedDvr; }

bool HttpPortRangeOnly(int typeCode) { return typeCode >= kFirstHttpRangeOnly; }

bool RtspPortLocked(int typeCode) { return typeCode >= kFirstLockedRtsp; }

// Shares kFirstLockedRtsp, so every code that follows the HTTP port is also locked.
bool RtspPortFollowsHttp(int typeCode) { return typeCode >= kFirstLockedRtsp && typeCode < kFirstRtspNotFollowing; }

UpgradeTransportKind ChooseUpgradeTransport(int typeCode) {
  // Order matters: negatives are taken here, so the next test's typeCode <= 99 covers only 0 to
  // 99, and 900 to 999 is tested before the fallback, so 950 is kOnvifRefused while 1000 is
  // kWebTrackedStream.
  if (typeCode < 0 || (typeCode >= 100 && typeCode <= 199)) return UpgradeTransportKind::kKel;
  if (typeCode <= 99 || (typeCode >= 300 && typeCode <= 499)) return UpgradeTransportKind::kPlainStream;
  if (typeCode >= 250 && typeCode <= 299) return UpgradeTransportKind::kPingTrackedStream;
  if (typeCode >= 900 && typeCode <= 999) return UpgradeTransportKind::kOnvifRefused;
  if ((typeCode >= 500 && typeCode <= 699) || (typeCode >= 800 && typeCode <= 899)) {
    return UpgradeTransportKind::kDeviceSdk;
  }
  return UpgradeTransportKind::kWebTrackedStream;  // 200 to 249, 700 to 799, 1000 and above
}

// Only 800 to 899 get 1; 500 to 699 and every other code get 0.
int SdkUpgradeLoginFlag(int typeCode) { return typeCode >= 800 && typeCode <= 899 ? 1 : 0; }

}  // namespace tessaly
