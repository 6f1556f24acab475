// The Hello, the frame header and the frame reader: golden bytes written from
// the layouts in docs/sdk-protocol.md, and a stream cut at every place.
#include "devlibs/link/core/link_wire.h"

#include <gtest/gtest.h>

#include "tests/devlink/hex.h"

namespace {

using namespace tessaly::devlink;
using devlink_test::Bytes;
using devlink_test::Hex;

// A nonce whose bytes count up from `first`, so Counting(0x20) gives the bytes 20 to 3f of the
// golden strings.
Nonce Counting(std::uint8_t first) {
  Nonce n{};
  for (std::size_t i = 0; i < n.size(); ++i) n[i] = static_cast<std::uint8_t>(first + i);
  return n;
}

TEST(Hello, GoldenBytesOfBothDialects) {
  const std::string nonce = "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f";
  // The Hello is 48 bytes, as its length field 0x0030 says. It holds eight magic bytes that differ
  // between the dialects, version 0001, the length, a flags byte padded to four, and the 32 nonce
  // bytes. kHelloInstallReports sets the flags byte to 01.
  EXPECT_EQ(EncodeHello(SdkDialect(), kHelloInstallReports, Counting(0x20)),
            Hex("5156 4e45 5453 444b  0001 0030  01 000000" + nonce));
  EXPECT_EQ(EncodeHello(KelDialect(), 0, Counting(0x20)), Hex("4b45 4c4e 4554 5356  0001 0030  00 000000" + nonce));
}

TEST(Hello, ReadsWholeLongerOrPartialHellosAndRefusesOthers) {
  std::vector<std::uint8_t> bytes = EncodeHello(SdkDialect(), 1, Counting(0x20));
  Hello hello;
  std::size_t consumed = 0;
  // Every prefix shorter than the Hello, the empty one included, must ask for more bytes rather
  // than fail or complete.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_EQ(ReadHello(SdkDialect(), bytes.data(), cut, hello, consumed), HelloRead::kNeedMore) << cut;
  }
  ASSERT_EQ(ReadHello(SdkDialect(), bytes.data(), bytes.size(), hello, consumed), HelloRead::kComplete);
  EXPECT_EQ(consumed, kHelloSize);
  EXPECT_EQ(hello.version, 1);
  EXPECT_EQ(hello.flags, 1);
  EXPECT_EQ(hello.clientNonce, Counting(0x20));

  // A later version's longer Hello is consumed whole.
  std::vector<std::uint8_t> longer = bytes;
  // Byte 11 is the low byte of the length field. Setting it to 56 and adding three more bytes
  // checks that ReadHello consumes the declared 56 and leaves the rest.
  longer[11] = 56;
  longer.resize(56 + 3, 0xEE);
  ASSERT_EQ(ReadHello(SdkDialect(), longer.data(), longer.size(), hello, consumed), HelloRead::kComplete);
  EXPECT_EQ(consumed, 56u);

  EXPECT_EQ(ReadHello(KelDialect(), bytes.data(), bytes.size(), hello, consumed), HelloRead::kNotThisProtocol);
  const std::vector<std::uint8_t> http = Bytes("GET / HTTP/1.1\r\n");
  // Three bytes are enough to refuse: a prefix that cannot match the magic is rejected without
  // waiting for a whole Hello.
  EXPECT_EQ(ReadHello(SdkDialect(), http.data(), 3, hello, consumed), HelloRead::kNotThisProtocol);
  std::vector<std::uint8_t> tooShort = bytes;
  // A declared length of 47 is below the 48 bytes of this version's Hello, so it is refused.
  tooShort[11] = 47;
  EXPECT_EQ(ReadHello(SdkDialect(), tooShort.data(), tooShort.size(), hello, consumed), HelloRead::kNotThisProtocol);
  std::vector<std::uint8_t> tooLong = bytes;
  tooLong[10] = 1;  // 0x0130 = 304 > 256
  EXPECT_EQ(ReadHello(SdkDialect(), tooLong.data(), tooLong.size(), hello, consumed), HelloRead::kNotThisProtocol);
}

TEST(Frame, HeaderIsTypeZeroAndBigEndianLength) {
  std::vector<std::uint8_t> out;
  const std::vector<std::uint8_t> payload = Bytes("abc");
  AppendFrame(out, 0x8011, payload.data(), payload.size());
  AppendFrame(out, 0x0002, nullptr, 0);
  EXPECT_EQ(out, Hex("8011 0000 00000003 616263  0002 0000 00000000"));
}

TEST(FrameReader, StreamCutAnywhereGivesTheSameFrames) {
  std::vector<std::uint8_t> stream;
  const std::vector<std::uint8_t> big(3000, 0x5A);
  AppendFrame(stream, 0x8002, Hex("00000000").data(), 4);
  AppendFrame(stream, 0x8003, nullptr, 0);
  AppendFrame(stream, 0x8021, big.data(), big.size());
  // The stream is 3028 bytes (12 + 8 + 3008), and cuts run 0, 7, ..., 3024. Splits therefore land
  // inside headers and inside the 3000-byte payload. A fresh reader for each cut checks that
  // partial bytes survive between Add calls.
  for (std::size_t cut = 0; cut <= stream.size(); cut += 7) {
    FrameReader reader(kMaxControlPayload);
    std::vector<std::pair<std::uint16_t, std::size_t>> seen;
    Frame frame;
    reader.Add(stream.data(), cut);
    while (reader.Take(frame) == FrameReader::Next::kFrame) seen.emplace_back(frame.type, frame.size);
    reader.Add(stream.data() + cut, stream.size() - cut);
    while (reader.Take(frame) == FrameReader::Next::kFrame) {
      seen.emplace_back(frame.type, frame.size);
      if (frame.type == 0x8021) {
        // The large payload is compared byte for byte, because its frame is the one most cuts
        // split.
        EXPECT_EQ(std::vector<std::uint8_t>(frame.payload, frame.payload + frame.size), big);
      }
    }
    const std::vector<std::pair<std::uint16_t, std::size_t>> expected = {{0x8002, 4}, {0x8003, 0}, {0x8021, 3000}};
    EXPECT_EQ(seen, expected) << "cut at " << cut;
    EXPECT_EQ(reader.Buffered(), 0u);
  }
}

TEST(FrameReader, DeclaredLengthOverTheLimitBreaksTheStreamForGood) {
  FrameReader reader(16);
  // The reader refuses on the header alone: the declared 17 is over its limit of 16 before any
  // payload arrives.
  const std::vector<std::uint8_t> bytes = Hex("8001 0000 00000011");  // 17 > 16
  reader.Add(bytes.data(), bytes.size());
  Frame frame;
  EXPECT_EQ(reader.Take(frame), FrameReader::Next::kTooLarge);
  const std::vector<std::uint8_t> fine = Hex("8003 0000 00000000");
  reader.Add(fine.data(), fine.size());
  // After kTooLarge the reader keeps refusing and drops whatever is added. Even a valid KeepAlive
  // is not delivered, and nothing stays buffered.
  EXPECT_EQ(reader.Take(frame), FrameReader::Next::kTooLarge);
  EXPECT_EQ(reader.Buffered(), 0u);
}

}  // namespace
