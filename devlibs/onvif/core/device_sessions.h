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
// device gives: device information (which names the device better than its
// scopes), network interface (MAC, mask, DHCP), default gateway, DNS, HTTP
// port, channel count. With credentials on the client, the device's clock
// is read first and every question carries the account; once the device
// refuses the account the rest is asked without it. A call the device
// refuses or does not know leaves its fields as they are. Stops at the
// first call that gets no answer (the device will not answer the rest).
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
  int prefixLength = 0;      // 1 to 32, or 0 to keep the device's; unused with DHCP
  std::string gateway;       // dotted, or empty to keep the device's; unused with DHCP
  int httpPort = 0;          // 1 to 65535, or 0 to keep the device's
  std::string mac;           // 12 hex digits to pick the interface, or empty
};

// Builds NetworkSettings from the record's texts; false when the address or
// mask is unusable (a mask with a hole, an address of 0.0.0.0), so nothing
// is sent to the device. A mask of 0.0.0.0 (or none), a gateway of 0.0.0.0
// and a port of 0 are values the user left unknown: the device keeps its
// own.
bool MakeNetworkSettings(std::string_view ip, std::string_view mask, std::string_view gateway, int port, bool dhcp,
                         std::string_view mac, NetworkSettings& settings);

// Tells whether a device answers at an address, looking for a bounded time:
// how a change whose request went out but whose answer never came is
// confirmed. The library's watch polls with DeviceAnswersAt on a connection
// of its own; tests give their own.
class DeviceWatch {
 public:
  virtual ~DeviceWatch() = default;
  virtual bool AnswersAt(const ServiceAddress& where) = 0;
};

// Between two looks of DeviceAnswersAt.
class PollPause {
 public:
  virtual ~PollPause() = default;
  // Waits before the next look; false once the bounded time is over or the
  // work was cancelled.
  virtual bool Next() = 0;
};

// Asks `where` for GetSystemDateAndTime (which needs no user) until a clean
// answer comes (true) or `pause` ends the looking (false).
bool DeviceAnswersAt(SoapClient& client, const ServiceAddress& where, PollPause& pause);

enum class ApplyResult { kApplied, kRefused, kFailed };

// Applies the settings with the standard calls, in an order that keeps the
// device reachable until the last one: HTTP port (SetNetworkProtocols, then
// the calls follow the device to its new port if the old one closes),
// default gateway, the interface's address (SetNetworkInterfaces; an
// unknown mask keeps the prefix length the device has now), the gateway
// once more if the device refused it before the address change (at its new
// address, or before the reboot), and SystemReboot last when the device
// says it needs one. Settings the device already has are not sent again.
// `device` is the address the session reaches the device on.
//
// kApplied only when the device took every change: each call that was
// needed answered cleanly, or, for a call that moves the device (port,
// address, reboot), its request went out whole and the connection then
// closed or stayed silent, and `watch` then saw the device answer where the
// call sends it. kRefused when the device refused the account; kFailed for
// everything else.
ApplyResult ApplyNetworkSettings(SoapClient& client, const ServiceAddress& device, const NetworkSettings& settings,
                                 DeviceWatch& watch);

}  // namespace tessaly::onvif
