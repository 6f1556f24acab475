// ByteWriter and ByteReader: byte order, bounds and the sticky error.
#include "core/byte_io.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// 0x50 big-endian is 00 00 00 50. 300 = 0x12C little-endian is 2C 01 00 00. Bytes 9..11 are never
// written and stay zero.
TEST(ByteWriter, WritesBothByteOrdersAtTheirOffsets) {
  ByteWriter w(12);
  w.u32be(0, 0x00000050);
  w.u32le(4, 300);
  w.u8(8, 0xAB);
  const std::vector<std::uint8_t> expected = {0x00, 0x00, 0x00, 0x50, 0x2C, 0x01, 0x00, 0x00, 0xAB, 0, 0, 0};
  EXPECT_EQ(w.bytes(), expected);
  EXPECT_TRUE(w.ok());
}

// u64be(3) needs bytes 3..10 of a 10-byte block, one past the end. It reads 0 and clears ok().
TEST(ByteWriter, SixteenAndSixtyFourBitFieldsAreBigEndian) {
  ByteWriter w(10);
  w.u16be(0, 0x8011);
  w.u64be(2, 0x0000000104000000ull);
  const std::vector<std::uint8_t> expected = {0x80, 0x11, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00};
  EXPECT_EQ(w.bytes(), expected);
  ByteReader r(expected.data(), expected.size());
  EXPECT_EQ(r.u16be(0), 0x8011);
  EXPECT_EQ(r.u64be(2), 0x0000000104000000ull);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.u64be(3), 0u);
  EXPECT_FALSE(r.ok());
}

// text(offset, size, s) zero-fills the whole field over the Xs. "abcdef" in four bytes keeps three
// characters and a terminator.
TEST(ByteWriter, TextIsZeroFilledAndAlwaysTerminated) {
  ByteWriter w(8);
  w.raw(0, "XXXXXXXX", 8);
  w.text(0, 4, "ab");
  w.text(4, 4, "abcdef");
  const std::vector<std::uint8_t> expected = {'a', 'b', 0, 0, 'a', 'b', 'c', 0};
  EXPECT_EQ(w.bytes(), expected);
}

// Bytes 1..4 do not fit in four, so nothing is written, not even the bytes that would fit.
TEST(ByteWriter, OutOfRangeWriteIsDroppedAndRemembered) {
  ByteWriter w(4);
  w.u32le(1, 0xFFFFFFFF);
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.bytes(), std::vector<std::uint8_t>(4, 0));
}

// 0x00001F90 = 8080. u32le(6) needs bytes 6..9 of a 9-byte block.
TEST(ByteReader, ReadsAndKeepsStickyError) {
  const std::uint8_t block[] = {0x00, 0x00, 0x1F, 0x90, 'h', 'i', 0, 'x', 'y'};
  ByteReader r(block, sizeof block);
  EXPECT_EQ(r.u32be(0), 8080u);
  EXPECT_EQ(r.cstring(4), "hi");
  EXPECT_EQ(r.cstring(7), "xy");  // no terminator: ends at the block's end
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.u32le(6), 0u);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.u8(0), 0);  // the error stays; reads inside still work
  EXPECT_FALSE(r.ok());
}

// 0xC0A80114 splits into C0, A8, 01, 14, which is 192.168.1.20.
TEST(DottedText, FirstOctetIsMostSignificant) {
  EXPECT_EQ(DottedText(0xC0A80114), "192.168.1.20");
  EXPECT_EQ(DottedText(0), "0.0.0.0");
  EXPECT_EQ(DottedText(0xFFFFFFFF), "255.255.255.255");
}

}  // namespace
}  // namespace tessaly
