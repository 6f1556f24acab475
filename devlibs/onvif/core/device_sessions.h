// The three conversations this library holds with a device: filling a
// search record, checking a login, and applying new network settings. Each
// runs its calls through a SoapClient in an order chosen for real devices.
#pragma once

#include <string>

#include "devlibs/onvif/core/device_facts.h"
#include "devlibs/onvif/core/soap_client.h"

namespace tessaly::onvif {

// Asked between calls: the search stops a device's query this way when it
// ends or is stopped.
class CancelCheck {
 public:
  virtual ~CancelCheck() = default;
  virtual bool Cancelled() const = 0;
};

// Completes `facts` (already filled from the discovery answer) with what the
// device gives without a user: device information, network interface (MAC,
// mask, DHCP), default gateway, DNS, HTTP port, channel count. A call the
// device refuses or does not know leaves its fields as they are. Stops at
// the first unreachable call (the device will not answer the rest either).
void QueryDevice(SoapClient& client, const ServiceAddress& device, DeviceFacts& facts, const CancelCheck& cancel);

enum class LoginVerdict { kAccepted, kRefused };

// Checks the client's credentials: syncs the clock, then GetUsers (which
// needs an administrator on every ONVIF device, the right the network
// settings need too); a device that does not know GetUsers is asked
// GetNetworkInterfaces instead. Anything but a clean answer refuses the
// login, an unreachable device included.
LoginVerdict CheckLogin(SoapClient& client, const ServiceAddress& device);

// New network settings of a device, as the program's record gives them.
struct NetworkSettings {
  bool dhcp = false;
  std::string address;       // dotted; unused with DHCP
  int prefixLength = 0;      // 1 to 32; unused with DHCP
  std::string gateway;       // dotted, or empty for none; unused with DHCP
  int httpPort = 0;          // 1 to 65535, or 0 to keep the device's
  std::string mac;           // 12 hex digits to pick the interface, or empty
};

// Builds NetworkSettings from the record's texts; false when the address or
// mask is unusable (a mask with a hole, an address of 0.0.0.0), so nothing
// is sent to the device.
bool MakeNetworkSettings(std::string_view ip, std::string_view mask, std::string_view gateway, int port, bool dhcp,
                         std::string_view mac, NetworkSettings& settings);

enum class ApplyResult { kApplied, kRefused, kFailed };

// Applies the settings with the standard calls, in an order that keeps the
// device reachable until the last one: HTTP port (SetNetworkProtocols, then
// the calls follow the device to its new port if the old one closes),
// default gateway, the interface's address (SetNetworkInterfaces), the
// gateway once more if the device refused it before the address change and
// still answers, and SystemReboot last when the device says it needs one.
// Settings the device already has are not sent again. `device` is the
// address the session reaches the device on.
ApplyResult ApplyNetworkSettings(SoapClient& client, const ServiceAddress& device, const NetworkSettings& settings);

}  // namespace tessaly::onvif
