// Subnet arithmetic for the search's reachability rule and the network
// settings. Addresses are 32-bit values in host order, first octet most
// significant; texts are read with ParseDottedAddress (core/dotted_address.h)
// and written with DottedText (core/byte_io.h).
#pragma once

#include <cstdint>

namespace tessaly::onvif {

// The prefix length of a contiguous mask (255.255.255.0 -> 24), or -1 for a
// mask with a hole in it.
int PrefixFromMask(std::uint32_t mask);
std::uint32_t MaskFromPrefix(int prefixLength);
bool SameSubnet(std::uint32_t a, std::uint32_t b, std::uint32_t mask);
// 169.254.0.0/16 (RFC 3927).
bool IsLinkLocal(std::uint32_t address);

}  // namespace tessaly::onvif
