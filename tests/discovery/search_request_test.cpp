// Search requests: built bytes against golden blocks written from the
// offset tables, and the per-socket rewrite of the local-address field.
#include "discovery/search_request.h"

#include <gtest/gtest.h>

#include "tests/common/golden_bytes.h"

namespace tessaly {
namespace {

using test_bytes::Bytes;
using test_bytes::PutBytes;
using test_bytes::PutText;

// SearchRequest: magic 0..11, command 2 at 12, address text at 13..28.
Bytes GoldenSearchRequest(std::string_view address) {
  // A 180-byte request: the magic, its zero at 11, command 2 at 12, the address text at 13, and
  // zeros everywhere else.
  Bytes b(180, 0);
  PutText(b, 0, "searching..");
  b[12] = 2;
  PutText(b, 13, address);
  return b;
}

// SearchRequestOld: magic 0..11, command 2 at 12, address text at 13..60.
Bytes GoldenSearchRequestOld(std::string_view address) {
  // The Old request is 263 bytes, with a 48-byte address field at 13..60.
  Bytes b(263, 0);
  PutText(b, 0, "search.....");
  b[12] = 2;
  PutText(b, 13, address);
  return b;
}

struct AddressCase {
  std::uint32_t address;
  const char* text;
};

// Addresses are read high byte first into dotted text: 0xC0A80114 gives C0 = 192, A8 = 168, 01 = 1
// and 14 = 20.
const AddressCase kAddresses[] = {
    {0xC0A80114, "192.168.1.20"},
    {0x0A000001, "10.0.0.1"},
    {0xFFFFFFFF, "255.255.255.255"},  // 15 characters: the 16-byte field's longest text
    {0x00000000, "0.0.0.0"},
};

TEST(SearchRequest, MatchesGoldenBytesForEachAddress) {
  for (const AddressCase& c : kAddresses) {
    EXPECT_EQ(BuildSearchRequest(c.address), GoldenSearchRequest(c.text)) << c.text;
    EXPECT_EQ(BuildSearchRequestOld(c.address), GoldenSearchRequestOld(c.text)) << c.text;
  }
}

// The first 29 bytes hold the 11-character magic, its zero, command 2, the 12 address characters
// at 13..24 and zeros up to 28. The other 180 - 29 = 151 bytes are zero.
TEST(SearchRequest, FromOneNinetyTwoOneSixtyEightOneTwentyByteByByte) {
  const Bytes request = BuildSearchRequest(0xC0A80114);
  ASSERT_EQ(request.size(), 180u);
  const Bytes head = {'s', 'e', 'a', 'r', 'c', 'h', 'i', 'n', 'g', '.', '.', 0x00, 0x02,
                      '1', '9', '2', '.', '1', '6', '8', '.', '1', '.', '2', '0', 0, 0, 0, 0};
  EXPECT_EQ(Bytes(request.begin(), request.begin() + 29), head);
  EXPECT_EQ(Bytes(request.begin() + 29, request.end()), Bytes(151, 0));
}

// The 114-byte extended request carries bytes 0, 0x0A, 0, 0, 0 at 11..15, so byte 12, the command
// position, holds 10. Its two texts sit at 16 and 32.
TEST(SearchRequestEx, MatchesGoldenBytes) {
  Bytes golden(114, 0);
  PutText(golden, 0, "searching..");
  PutBytes(golden, 11, {0x00, 0x0A, 0x00, 0x00, 0x00});
  PutText(golden, 16, "Fuck_Ip");
  PutText(golden, 32, "Fuck_Mac");
  EXPECT_EQ(BuildSearchRequestEx(), golden);
}

TEST(SearchRequest, RewriteForNextSocketClearsLongerPreviousAddress) {
  struct Case {
    ProtocolFamily family;
    Bytes (*golden)(std::string_view);
    Bytes (*build)(std::uint32_t);
  };
  const Case cases[] = {
      {ProtocolFamily::New, GoldenSearchRequest, BuildSearchRequest},
      {ProtocolFamily::Old, GoldenSearchRequestOld, BuildSearchRequestOld},
  };
  for (const Case& c : cases) {
    Bytes request = c.build(0xFFFFFFFF);
    ASSERT_TRUE(WriteLocalAddress(request, c.family, 0x0A000001));
    EXPECT_EQ(request, c.golden("10.0.0.1"));
    ASSERT_TRUE(WriteLocalAddress(request, c.family, 0xC0A80114));
    EXPECT_EQ(request, c.golden("192.168.1.20"));
  }
}

// Only 13..28 (New) or 13..60 (Old) change. A 15-character address ends with the zero at 28, and
// an Old field filled with 'x' comes back identical to a freshly built request.
TEST(SearchRequest, RewriteTouchesOnlyTheAddressField) {
  Bytes request = BuildSearchRequest(0x0A000001);
  request[12] = 0xEE;  // byte before the field
  request[29] = 0xAA;  // first byte after the 16-byte field
  ASSERT_TRUE(WriteLocalAddress(request, ProtocolFamily::New, 0xFFFFFFFF));
  EXPECT_EQ(request[12], 0xEE);
  EXPECT_EQ(request[28], 0x00);  // terminator of a 15-character address
  EXPECT_EQ(request[29], 0xAA);

  Bytes old = BuildSearchRequestOld(0x0A000001);
  old[61] = 0xAA;  // first byte after the 48-byte field
  Bytes filled = old;
  for (std::size_t i = 13; i < 61; ++i) filled[i] = 'x';
  ASSERT_TRUE(WriteLocalAddress(filled, ProtocolFamily::Old, 0x0A000001));
  EXPECT_EQ(filled, old);
}

// New needs at least 29 bytes and Old at least 61. Blocks of 28 and 60 bytes are one byte short,
// so they are refused and left unchanged.
TEST(SearchRequest, RewriteRefusesABlockTooShortForTheField) {
  Bytes shortBlock(28, 0x55);
  EXPECT_FALSE(WriteLocalAddress(shortBlock, ProtocolFamily::New, 0x0A000001));
  EXPECT_EQ(shortBlock, Bytes(28, 0x55));
  Bytes shortOld(60, 0x55);
  EXPECT_FALSE(WriteLocalAddress(shortOld, ProtocolFamily::Old, 0x0A000001));
  EXPECT_EQ(shortOld, Bytes(60, 0x55));
}

}  // namespace
}  // namespace tessaly
