// WS-Discovery (2005/04) for the simulated ONVIF devices: reading a Probe,
// deciding whether a device matches it, and the ProbeMatch it sends back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/device.h"

namespace tessaly::sim {

constexpr std::uint16_t kWsDiscoveryPort = 3702;
constexpr std::uint32_t kWsDiscoveryGroup = 0xEFFFFFFA;  // 239.255.255.250
// Largest Probe a device reads; a longer datagram is ignored.
constexpr std::size_t kMaxProbeBytes = 8192;

// A type a Probe asks for: namespace URI and local name.
using QualifiedName = std::pair<std::string, std::string>;

struct ProbeRequest {
  std::string messageId;
  std::vector<QualifiedName> types;   // empty: every type matches
  std::vector<std::string> scopes;    // empty: every scope matches
  bool hasLineBreak = false;          // the datagram's text holds CR or LF
};

// Reads a Probe; false with `error` for anything else (a Hello, a
// ProbeMatch, broken XML, DOCTYPE).
bool ParseProbe(std::string_view datagram, ProbeRequest& out, std::string& error);

// The types a device announces: dn:NetworkVideoTransmitter and tds:Device,
// or only one of them for the nvt-only and device-only quirks.
std::vector<QualifiedName> DeviceTypes(const Device& device);

// The scopes a device announces (onvif://www.onvif.org/...): type, name,
// hardware, location.
std::vector<std::string> DeviceScopes(const Device& device);

// "urn:uuid:..." of the device's endpoint reference.
std::string DeviceEndpoint(const Device& device);

// True when the device answers the probe: every asked type is one it
// announces, every asked scope is a prefix (on segment boundaries) of one of
// its scopes, and its quirks let it answer.
bool DeviceMatchesProbe(const Device& device, const ProbeRequest& probe);

// "http://<ip>:<port>/onvif/device_service" with the device's state now.
std::string DeviceServiceAddress(const Device& device);

// The ProbeMatches message (SOAP 1.2) answering `probe`, with `messageId`
// as its own message ID.
std::string BuildProbeMatch(const Device& device, const ProbeRequest& probe, const std::string& messageId);

}  // namespace tessaly::sim
