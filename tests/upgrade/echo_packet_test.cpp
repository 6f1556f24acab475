// Echo request bytes written from the offset table, the Internet checksum,
// and the judgement of what a raw ICMP socket hands back.
#include <gtest/gtest.h>

#include <vector>

#include "upgrade/echo_packet.h"

namespace tessaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(InternetChecksum, MatchesTheRfc1071Example) {
  // RFC 1071 section 3: the sum of 0001 f203 f4f5 f6f7 is ddf2 after the
  // carries are folded; the checksum is its complement.
  const Bytes words{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
  EXPECT_EQ(InternetChecksum(words.data(), words.size()), 0x220D);
  const Bytes odd{0x01};
  EXPECT_EQ(InternetChecksum(odd.data(), odd.size()), 0xFEFF);
}

TEST(BuildEchoRequest, FieldsAtTheirOffsets) {
  const auto request = BuildEchoRequest(0x1234, 0xA1B2C3D4);
  const Bytes golden{0x08, 0x00,              // type 8, code 0
                     0x00, 0x00,              // checksum, checked below
                     0x34, 0x12,              // identifier, least significant byte first
                     0x00, 0x00,              // sequence 0
                     0xD4, 0xC3, 0xB2, 0xA1,  // tick count, least significant byte first
                     0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45,
                     0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x45};
  ASSERT_EQ(request.size(), 44u);
  Bytes withoutChecksum(request.begin(), request.end());
  withoutChecksum[2] = withoutChecksum[3] = 0;
  EXPECT_EQ(withoutChecksum, golden);
  // The checksum over the whole request, checksum included, verifies to 0.
  EXPECT_EQ(InternetChecksum(request.data(), request.size()), 0);
  // And it is the one computed over the bytes with the field zeroed.
  const std::uint16_t expected = InternetChecksum(golden.data(), golden.size());
  EXPECT_EQ(request[2], expected >> 8);
  EXPECT_EQ(request[3], expected & 0xFF);
}

// An IPv4 header of `ihl` words (no options beyond the padding), then an
// ICMP header of `type` with `identifier`.
Bytes Datagram(std::uint8_t ihl, std::uint8_t type, std::uint16_t identifier, std::size_t extra = 36) {
  Bytes bytes(ihl * 4u, 0);
  bytes[0] = static_cast<std::uint8_t>(0x40 | ihl);
  bytes.push_back(type);
  bytes.push_back(0);
  bytes.push_back(0xAB);  // checksum, not examined
  bytes.push_back(0xCD);
  bytes.push_back(static_cast<std::uint8_t>(identifier));
  bytes.push_back(static_cast<std::uint8_t>(identifier >> 8));
  bytes.push_back(0x00);
  bytes.push_back(0x07);  // sequence, not examined
  bytes.insert(bytes.end(), extra, 0x45);
  return bytes;
}

Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(CheckEchoReply, AcceptsOnlyAnEchoReplyWithOurIdentifier) {
  struct Case {
    const char* name;
    Bytes datagram;
    EchoReplyCheck check;
  } cases[] = {
      {"reply", Datagram(5, 0, 0x1234), EchoReplyCheck::kMatch},
      {"reply after IP options", Datagram(15, 0, 0x1234), EchoReplyCheck::kMatch},
      {"header and 8 bytes exactly", Datagram(5, 0, 0x1234, 0), EchoReplyCheck::kMatch},
      {"our own request looped back", Datagram(5, 8, 0x1234), EchoReplyCheck::kNotEchoReply},
      {"host unreachable", Datagram(5, 3, 0), EchoReplyCheck::kNotEchoReply},
      {"another program's reply", Datagram(5, 0, 0x3412), EchoReplyCheck::kOtherIdentifier},
      {"empty", Bytes{}, EchoReplyCheck::kTooShort},
      {"header only", Bytes(20, 0x45), EchoReplyCheck::kTooShort},
      {"one byte short", Cut(Datagram(5, 0, 0x1234, 0), 27), EchoReplyCheck::kTooShort},
      // A 60-byte header announced, 40 bytes received.
      {"header longer than the datagram", Cut(Datagram(15, 0, 0x1234, 0), 40), EchoReplyCheck::kTooShort},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckEchoReply(c.datagram.data(), c.datagram.size(), 0x1234), c.check) << c.name;
  }
}

}  // namespace
}  // namespace tessaly
