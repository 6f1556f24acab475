// Echo request bytes and the reply check.
#include "upgrade/echo_packet.h"

#include "core/byte_io.h"

namespace tessaly {

namespace {

// Builds the 44-byte ICMP echo request and judges the datagrams a raw socket returns. The offsets
// below count from the start of the ICMP message. BuildEchoRequest writes every field, computes
// InternetChecksum over the finished buffer and stores it last. CheckEchoReply first skips the
// IPv4 header, then checks only the type and identifier.
constexpr std::size_t kChecksumOffset = 2;
constexpr std::size_t kIdentifierOffset = 4;
constexpr std::size_t kSequenceOffset = 6;
constexpr std::size_t kTickOffset = 8;
constexpr std::size_t kDataOffset = 12;
constexpr std::size_t kIcmpHeaderBytes = 8;

// Stores least significant byte first; identifier 0x1234 becomes bytes 0x34, 0x12.
void PutU16le(ByteWriter& out, std::size_t offset, std::uint16_t value) {
  out.u8(offset, static_cast<std::uint8_t>(value));
  out.u8(offset + 1, static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

std::uint16_t InternetChecksum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t sum = 0;
  // Pairs bytes as big-endian words; bytes 0x08, 0x00 add 0x0800.
  for (std::size_t i = 0; i + 1 < size; i += 2) sum += (static_cast<std::uint32_t>(data[i]) << 8) | data[i + 1];
  if (size % 2 != 0) sum += static_cast<std::uint32_t>(data[size - 1]) << 8;
  // Two folds are needed because the first can carry again: 0x1FFFF folds to 0x10000, adding that
  // carry gives 0x10001, and the cast keeps 0x0001, complemented to 0xFFFE.
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return static_cast<std::uint16_t>(~sum);
}

std::array<std::uint8_t, kEchoRequestBytes> BuildEchoRequest(std::uint16_t identifier, std::uint32_t tickMs) {
  ByteWriter out(kEchoRequestBytes);
  out.u8(0, kEchoRequestType);
  PutU16le(out, kIdentifierOffset, identifier);
  PutU16le(out, kSequenceOffset, 0);
  out.u32le(kTickOffset, tickMs);
  for (std::size_t i = kDataOffset; i < kEchoRequestBytes; ++i) out.u8(i, kEchoFillByte);
  // Runs after every other field is written; the result goes in high byte first.
  const std::uint16_t checksum = InternetChecksum(out.bytes().data(), out.size());
  out.u8(kChecksumOffset, static_cast<std::uint8_t>(checksum >> 8));
  out.u8(kChecksumOffset + 1, static_cast<std::uint8_t>(checksum));
  std::array<std::uint8_t, kEchoRequestBytes> request{};
  for (std::size_t i = 0; i < request.size(); ++i) request[i] = out.bytes()[i];
  return request;
}

EchoReplyCheck CheckEchoReply(const std::uint8_t* datagram, std::size_t size, std::uint16_t identifier) {
  if (size < 1) return EchoReplyCheck::kTooShort;
  // The first byte 0x45 gives 5 * 4 = 20 header bytes, so at least 28 bytes are needed.
  const std::size_t ipHeader = static_cast<std::size_t>(datagram[0] & 0x0F) * 4;
  if (size < ipHeader + kIcmpHeaderBytes) return EchoReplyCheck::kTooShort;
  ByteReader in(datagram, size);
  if (in.u8(ipHeader) != kEchoReplyType) return EchoReplyCheck::kNotEchoReply;
  const std::uint16_t echoed =
      static_cast<std::uint16_t>(in.u8(ipHeader + kIdentifierOffset) | (in.u8(ipHeader + kIdentifierOffset + 1) << 8));
  return echoed == identifier ? EchoReplyCheck::kMatch : EchoReplyCheck::kOtherIdentifier;
}

}  // namespace tessaly
