// ICMP echo as the reachability probe speaks it: the 44-byte request it
// sends and the check of what a raw socket hands back (an IPv4 header, then
// the ICMP message).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessaly {

constexpr std::size_t kEchoRequestBytes = 44;
constexpr std::uint8_t kEchoRequestType = 8;
constexpr std::uint8_t kEchoReplyType = 0;
constexpr std::uint8_t kEchoFillByte = 0x45;  // "E"

// The Internet checksum (RFC 1071) of `size` bytes: the one's complement of
// the one's complement sum of the 16-bit words, a last odd byte padded with
// zero. Returned as the value whose big-endian bytes go into the packet.
std::uint16_t InternetChecksum(const std::uint8_t* data, std::size_t size);

// The request: type 8, code 0, the checksum over all 44 bytes, `identifier`
// and sequence 0 least significant byte first, `tickMs` (the build time,
// least significant byte first), then 32 bytes of "E".
std::array<std::uint8_t, kEchoRequestBytes> BuildEchoRequest(std::uint16_t identifier, std::uint32_t tickMs);

enum class EchoReplyCheck {
  kMatch,            // an echo reply carrying `identifier`
  kTooShort,         // fewer bytes than its IP header plus 8
  kNotEchoReply,     // another ICMP type (a request, an error)
  kOtherIdentifier,  // an echo reply to another program's request
};

// Judges one datagram as a raw ICMP socket delivers it: the IP header (its
// length is 4 times the low four bits of the first byte), then type, code,
// checksum, identifier and sequence. Code, sequence, checksum and data are
// not examined.
EchoReplyCheck CheckEchoReply(const std::uint8_t* datagram, std::size_t size, std::uint16_t identifier);

}  // namespace tessaly
