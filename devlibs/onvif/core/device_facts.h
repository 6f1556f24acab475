// What the search reports of one device, in portable form, and the rules
// that fill it: the type code from a device's discovery types and scopes,
// its name from scopes or device information, its MAC text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devlibs/onvif/core/ws_discovery.h"

namespace tessaly::onvif {

// Type codes of ONVIF devices, all in 900-999: the program sends such
// devices' changes through this library and never streams firmware to them.
constexpr std::int32_t kTypeCamera = 900;    // NetworkVideoTransmitter (cameras, encoders)
constexpr std::int32_t kTypeRecorder = 910;  // NVRs and other recording devices
constexpr std::int32_t kTypeDecoder = 920;   // decoders and displays
constexpr std::int32_t kTypeOther = 990;     // any other ONVIF device

// One device as the search callback will report it. Texts are UTF-8 and
// empty when unknown; numbers are 0 when unknown.
struct DeviceFacts {
  std::int32_t typeCode = kTypeOther;
  std::string name;
  std::string ip;
  std::string mask;
  std::string gateway;
  std::string dns;
  std::string mac;  // 12 upper-case hex digits
  std::int32_t port = 0;
  std::int32_t channels = 0;
  bool dhcp = false;
};

// A recorder announces itself as NetworkVideoStorage or by a recorder type
// scope; a decoder as NetworkVideoDisplay / NetworkVideoDecoder or a decoder
// type scope; a camera as NetworkVideoTransmitter or an encoder, PTZ or
// transmitter type scope. A recorder that also transmits is a recorder.
std::int32_t TypeCodeFor(const std::vector<std::string>& types, const std::vector<std::string>& scopes);

// The percent-decoded rest of the first scope that starts with `prefix`
// (compared without regard to case) and has a non-empty rest, or empty.
std::string ScopeValue(const std::vector<std::string>& scopes, std::string_view prefix);
constexpr std::string_view kNameScope = "onvif://www.onvif.org/name/";
constexpr std::string_view kHardwareScope = "onvif://www.onvif.org/hardware/";
// Scopes some devices carry their MAC in: the long-standing vendor form and
// the parameter name later added to the ONVIF core standard.
constexpr std::string_view kMacScope = "onvif://www.onvif.org/MAC/";
constexpr std::string_view kMacAddressScope = "onvif://www.onvif.org/MacAddress/";

// "00:11:22:aa:bb:cc", "00-11-22-AA-BB-CC" or "001122AABBCC" to
// "001122AABBCC"; empty for anything that is not six bytes in hex. The
// twelve-digit form fits the record's 16-byte field and the list's MAC
// column, which a colon-separated text does not.
std::string MacText(std::string_view hwAddress);

struct ServiceAddress {
  std::string host;
  int port = 80;
  std::string path = "/onvif/device_service";
};

// The parts of an "http://host[:port]/path" service address (the host may
// be a name or a bracketed IPv6 literal); false for other schemes (https),
// an empty host or a bad port.
bool ParseServiceAddress(std::string_view url, ServiceAddress& address);

// The device service to query among a match's XAddrs: the first HTTP one
// whose host is `preferredHost`, else the first HTTP one with an IPv4 host,
// else the first HTTP one of any host with `preferredHost` (the answer's
// sender) put in its place.
bool ChooseServiceAddress(const std::vector<std::string>& xaddrs, std::string_view preferredHost,
                          ServiceAddress& address);

// The facts a discovery answer gives without asking the device: type code,
// name (name scope, else hardware scope), MAC (a MAC scope, when it holds
// one), IP address and port of its device service (the UDP sender when no
// XAddr is usable). The device's own information, when it can be read,
// names it better (QueryDevice).
DeviceFacts FactsFromDiscovery(const DiscoveredService& service, std::string_view senderAddress);

}  // namespace tessaly::onvif
