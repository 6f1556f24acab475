// The type code: the signed integer of a device's "Type" column, which
// decides how the program talks to the device. Every range the program
// branches on is here, with what it chooses; docs/architecture.md has the
// same table for people.
#pragma once

#include <string_view>

namespace tessaly {

// The type code as the program reads it from a text (the list's "Type"
// column, the code kept at a row click): ReadFieldInteger.
int TypeCodeOf(std::wstring_view text);

// How a New-mode modify reaches the device (the Old search mode has one
// broadcast for every device).
enum class ModifyPath {
  kOverUdp,    // below 500: ModifyRequest broadcast after a web or device SDK password check
  kOverUdpEx,  // 500 to 899: ModifyRequestEx with the enciphered password, and its answer
  kOverOnvif,  // 900 and above: the ONVIF library
};
ModifyPath ChooseModifyPath(int typeCode);

// On the ModifyRequest path, whether the password is proved by a device SDK
// login instead of the web check (500 and above, by the type kept at the row
// click, which can differ from the row's once the rows were reordered).
bool ProvedBySdkLogin(int typeCode);

// The port checks of a modify: a DVR model is not checked from 800 up, any
// other model only for the HTTP port's range from 500 up.
bool PortsUncheckedForDvr(int typeCode);
bool HttpPortRangeOnly(int typeCode);

// The RTSP port field refuses typing (500 and above) and follows the HTTP
// port field (500 to 699).
bool RtspPortLocked(int typeCode);
bool RtspPortFollowsHttp(int typeCode);

// Which transport upgrades a device.
enum class UpgradeTransportKind {
  kPlainStream,        // 0 to 99, 300 to 499
  kWebTrackedStream,   // 200 to 249, 700 to 799, 1000 and above
  kPingTrackedStream,  // 250 to 299
  kKel,                // 100 to 199 and negative codes
  kDeviceSdk,          // 500 to 699, 800 to 899
  kOnvifRefused,       // 900 to 999: ONVIF devices are not upgraded
};
UpgradeTransportKind ChooseUpgradeTransport(int typeCode);

// The device SDK upgrade's login flag (the login record's byte 207): 1 for
// 800 to 899, which report their installation, 0 for 500 to 699.
int SdkUpgradeLoginFlag(int typeCode);

}  // namespace tessaly
