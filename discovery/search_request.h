// Builders of the three search requests. Each returns a zero-filled block of
// exactly the request's size, ready to send to 255.255.255.255:6789.
#pragma once

#include <cstdint>
#include <vector>

#include "discovery/wire_format.h"

namespace tessaly {

// Local-address field of SearchRequestOld: offset 13, 48 bytes.
constexpr std::size_t kRequestOldAddressOffset = 13;
constexpr std::size_t kRequestOldAddressSize = 48;
// Local-address field of SearchRequest: offset 13, 16 bytes.
constexpr std::size_t kRequestAddressOffset = 13;
constexpr std::size_t kRequestAddressSize = 16;
// SearchRequestEx carries two fixed texts instead of an address.
constexpr std::size_t kRequestExIpOffset = 16;
constexpr std::size_t kRequestExMacOffset = 32;
constexpr std::size_t kRequestExTextSize = 16;
constexpr char kRequestExIpText[] = "Fuck_Ip";
constexpr char kRequestExMacText[] = "Fuck_Mac";

// `localAddress` is in host byte order, first octet most significant; it is
// written as "%d.%d.%d.%d".
std::vector<std::uint8_t> BuildSearchRequestOld(std::uint32_t localAddress);
std::vector<std::uint8_t> BuildSearchRequest(std::uint32_t localAddress);
std::vector<std::uint8_t> BuildSearchRequestEx();

// Rewrites the local-address field of a built SearchRequestOld (family Old)
// or SearchRequest (family New) for the next sending socket: the whole field
// is cleared first, so a shorter address leaves nothing of a longer one.
// Returns false, leaving `request` unchanged, when it is too short to hold
// the field.
bool WriteLocalAddress(std::vector<std::uint8_t>& request, ProtocolFamily family, std::uint32_t localAddress);

}  // namespace tessaly
