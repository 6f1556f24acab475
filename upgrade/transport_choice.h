// Which transport upgrades a device, by its type code.
#pragma once

namespace tessaly {

enum class UpgradeTransportKind {
  kPlainStream,        // 0 to 99, 300 to 499
  kWebTrackedStream,   // 200 to 249, 700 to 799, 1000 and above
  kPingTrackedStream,  // 250 to 299
  kKel,                // 100 to 199 and negative codes
  kDeviceSdk,          // 500 to 699, 800 to 899
  kOnvifRefused,       // 900 to 999: ONVIF devices are not upgraded
};

UpgradeTransportKind ChooseUpgradeTransport(int typeCode);

}  // namespace tessaly
