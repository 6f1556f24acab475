// WS-Discovery (the 2005/04 draft that ONVIF requires) over SOAP-over-UDP:
// the Probe this library multicasts, and the reading of the ProbeMatches
// (and Hello) messages devices send back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::onvif {

// WS-Discovery's multicast group and port.
constexpr std::uint32_t kDiscoveryGroup = 0xEFFFFFFA;  // 239.255.255.250
constexpr int kDiscoveryPort = 3702;
// Largest answer datagram read; a UDP payload cannot be larger.
constexpr std::size_t kMaxDiscoveryDatagramBytes = 65507;
// Matches read from one answer; a device describes itself in one.
constexpr std::size_t kMaxMatchesPerAnswer = 16;
// Items kept from one match's XAddrs, Types and Scopes lists.
constexpr std::size_t kMaxListItems = 64;

// Which device kind a probe asks for. Some devices answer only one of them.
enum class ProbeType { kNetworkVideoTransmitter, kDevice };

// "uuid:" and the RFC 4122 text of 16 random bytes, marked as version 4.
std::string MessageIdFromRandom(const std::uint8_t (&random)[16]);

// The Probe envelope: one line, no white space between elements, because
// some devices ignore a probe with line breaks in it.
std::string BuildProbe(ProbeType type, std::string_view messageId);

struct DiscoveredService {
  std::string endpoint;             // EndpointReference/Address, e.g. "urn:uuid:..."
  std::vector<std::string> types;   // local names: "NetworkVideoTransmitter", "Device", ...
  std::vector<std::string> scopes;  // URIs as sent
  std::vector<std::string> xaddrs;  // service addresses as sent
  std::string relatesTo;            // the MessageID of the probe answered, if any
};

// Reads a ProbeMatches or Hello message. False when the datagram is not one
// (other discovery traffic, refused XML); true with zero or more services.
bool ParseDiscoveryAnswer(std::string_view datagram, std::vector<DiscoveredService>& services);

}  // namespace tessaly::onvif
