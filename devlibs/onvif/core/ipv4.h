// IPv4 address texts and subnet arithmetic for the search's reachability
// rule and the network settings. Addresses are 32-bit values in host order,
// first octet most significant, as core/byte_io.h's DottedText prints them.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessaly::onvif {

// Exactly four decimal numbers 0-255 separated by dots, no white space.
bool ParseDotted(std::string_view text, std::uint32_t& address);
// The prefix length of a contiguous mask (255.255.255.0 -> 24), or -1 for a
// mask with a hole in it.
int PrefixFromMask(std::uint32_t mask);
std::uint32_t MaskFromPrefix(int prefixLength);
bool SameSubnet(std::uint32_t a, std::uint32_t b, std::uint32_t mask);
// 169.254.0.0/16 (RFC 3927).
bool IsLinkLocal(std::uint32_t address);

}  // namespace tessaly::onvif
