// The type code table of the upgrade.
#include "upgrade/transport_choice.h"

namespace tessaly {

// The checks run in order, so each range test relies on the earlier ones; 250, for example, fails
// the first two tests and gets the ping-tracked stream.
UpgradeTransportKind ChooseUpgradeTransport(int typeCode) {
  if (typeCode < 0 || (typeCode >= 100 && typeCode <= 199)) return UpgradeTransportKind::kKel;
  // Only 0 to 99 pass the "<= 99" test here, because negative codes have already returned above.
  if (typeCode <= 99 || (typeCode >= 300 && typeCode <= 499)) return UpgradeTransportKind::kPlainStream;
  if (typeCode >= 250 && typeCode <= 299) return UpgradeTransportKind::kPingTrackedStream;
  if (typeCode >= 900 && typeCode <= 999) return UpgradeTransportKind::kOnvifRefused;
  if ((typeCode >= 500 && typeCode <= 699) || (typeCode >= 800 && typeCode <= 899)) {
    return UpgradeTransportKind::kDeviceSdk;
  }
  return UpgradeTransportKind::kWebTrackedStream;  // 200 to 249, 700 to 799, 1000 and above
}

}  // namespace tessaly
