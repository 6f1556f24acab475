// Golden bytes of the three modify requests, written field by field from
// their offset tables, and the recogniser of the reply to ModifyRequestEx.
#include "netconfig/modify_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "netconfig/des.h"

namespace tessaly {
namespace {

// Packs the four octets with the first in the top byte, so Ip(192, 168, 1, 20) is 0xC0A80114.
constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// An expected datagram: zeros, with the listed pieces placed at their offsets.
class Golden {
 public:
  // Every byte not written by Text or Bytes stays zero, which is how these tests require all
  // unlisted fields to be zero.
  explicit Golden(std::size_t size) : bytes_(size, 0) {}
  // Copies the text without its terminator; the zero after it comes from the initial fill of the
  // buffer.
  Golden& Text(std::size_t offset, const char* text) {
    std::memcpy(&bytes_.at(offset), text, std::strlen(text));
    return *this;
  }
  // Writes the bytes upward from offset; at() throws std::out_of_range for any position past the
  // end, failing the test.
  Golden& Bytes(std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) bytes_.at(offset++) = b;
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// One fixed set of inputs shared by the golden tests; the DHCP variants change only
// staticFieldsEnabled and dhcpFlag.
ModifyParameters SampleParameters() {
  ModifyParameters p;
  p.currentAddress = Ip(192, 168, 1, 20);
  p.newAddress = Ip(192, 168, 1, 30);
  p.netmask = Ip(255, 255, 255, 0);
  p.gateway = Ip(192, 168, 1, 1);
  p.dns = Ip(8, 8, 8, 8);
  p.staticFieldsEnabled = true;
  p.dhcpFlag = 0;
  p.httpPort = 80;
  p.rtspPort = 554;
  p.mobilePort = 8000;
  p.macText = "00:12:34:AB:CD:EF";
  p.userName = "admin";
  p.password = "12345678";
  return p;
}

TEST(ModifyRequestOld, GoldenBytes) {
  // The old request is 263 bytes: the four address texts sit 48 bytes apart starting at offset 13,
  // and the DHCP flag is byte 253.
  Golden expected(263);
  expected.Text(0, "search.....").Bytes(12, {3});
  expected.Text(13, "192.168.1.20").Text(61, "192.168.1.30").Text(109, "255.255.255.0").Text(157, "192.168.1.1");
  expected.Bytes(253, {0});
  EXPECT_EQ(BuildModifyRequestOld(SampleParameters()), expected.bytes());
}

// With staticFieldsEnabled false only the current address text remains; new address, mask and
// gateway stay zero although SampleParameters still holds them.
TEST(ModifyRequestOld, DhcpOnLeavesTheAddressFieldsZero) {
  ModifyParameters p = SampleParameters();
  p.staticFieldsEnabled = false;
  p.dhcpFlag = 1;
  Golden expected(263);
  expected.Text(0, "search.....").Bytes(12, {3}).Text(13, "192.168.1.20").Bytes(253, {1});
  EXPECT_EQ(BuildModifyRequestOld(p), expected.bytes());
}

// The newer request is 180 bytes: 16-byte text fields from offset 13, a six-byte binary MAC at 93,
// and three 32-bit little-endian ports at 100, 104 and 108; for example 554 is 0x022A, written 2A
// 02 00 00.
TEST(ModifyRequest, GoldenBytes) {
  Golden expected(180);
  expected.Text(0, "searching..").Bytes(12, {3});
  expected.Text(13, "192.168.1.20").Text(29, "192.168.1.30").Text(45, "255.255.255.0");
  expected.Text(61, "192.168.1.1").Text(77, "8.8.8.8");
  expected.Bytes(93, {0x00, 0x12, 0x34, 0xAB, 0xCD, 0xEF});
  expected.Bytes(100, {0x50, 0x00, 0x00, 0x00});  // HTTP 80, little-endian
  expected.Bytes(104, {0x2A, 0x02, 0x00, 0x00});  // RTSP 554
  expected.Bytes(108, {0x40, 0x1F, 0x00, 0x00});  // mobile 8000
  EXPECT_EQ(BuildModifyRequest(SampleParameters()), expected.bytes());
}

// Offsets 29 to 92 hold the new address, mask, gateway and DNS texts, all left zero here, while
// the MAC and ports are still written.
TEST(ModifyRequest, DhcpOnZeroesOffsets29To92AndSetsTheFlag) {
  ModifyParameters p = SampleParameters();
  p.staticFieldsEnabled = false;
  p.dhcpFlag = 1;
  Golden expected(180);
  expected.Text(0, "searching..").Bytes(12, {3}).Text(13, "192.168.1.20");
  expected.Bytes(93, {0x00, 0x12, 0x34, 0xAB, 0xCD, 0xEF});
  expected.Bytes(100, {0x50, 0, 0, 0}).Bytes(104, {0x2A, 0x02, 0, 0}).Bytes(108, {0x40, 0x1F, 0, 0});
  expected.Bytes(112, {1});
  EXPECT_EQ(BuildModifyRequest(p), expected.bytes());
}

TEST(ModifyRequest, LongestAddressTextsKeepTheirTerminator) {
  ModifyParameters p = SampleParameters();
  p.currentAddress = Ip(255, 255, 255, 254);
  p.newAddress = Ip(255, 255, 255, 254);
  const std::vector<std::uint8_t> bytes = BuildModifyRequest(p);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[13]), 15), "255.255.255.254");
  EXPECT_EQ(bytes[28], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[29]), 15), "255.255.255.254");
  EXPECT_EQ(bytes[44], 0);
}

// -1 becomes four 0xFF bytes and 65535 becomes FF FF 00 00, showing the ports are stored as 32-bit
// values with no range check.
TEST(ModifyRequest, NegativeAndLargePortsAreWrittenAsTheyAre) {
  ModifyParameters p = SampleParameters();
  p.httpPort = -1;
  p.rtspPort = 65535;
  const std::vector<std::uint8_t> bytes = BuildModifyRequest(p);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 100, bytes.begin() + 108),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
}

// Hex pairs are read left to right and reading stops at the first pair that fails; bytes not
// reached stay zero. "123:45" gives only 0x12, a space after a colon is tolerated, and the empty
// and dash-separated texts give all zeros.
TEST(MacBytesFromText, ReadsHexPairsUntilTheFirstFailure) {
  using Mac = std::array<std::uint8_t, 6>;
  const struct {
    const char* text;
    Mac mac;
  } cases[] = {
      {"00:12:34:AB:CD:EF", {0x00, 0x12, 0x34, 0xAB, 0xCD, 0xEF}},
      {"aa:bb:cc:dd:ee:ff", {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
      {"0:1:2:3:4:5", {0, 1, 2, 3, 4, 5}},
      {"", {}},
      {"00-12-34-AB-CD-EF", {}},
      {"AA:BB:zz:CC:DD:EE", {0xAA, 0xBB, 0, 0, 0, 0}},
      {"123:45", {0x12, 0, 0, 0, 0, 0}},
      {"01:02:03", {1, 2, 3, 0, 0, 0}},
      {"01: 02:03:04:05:06", {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) EXPECT_EQ(MacBytesFromText(c.text), c.mac) << c.text;
}

// Builds the 424-byte ModifyRequestEx expectation; the new address, mask, gateway and DNS texts at
// 92 to 140 appear only when staticFields is true, and dhcp goes to byte 88.
Golden ModifyRequestExGolden(bool staticFields, std::uint8_t dhcp) {
  Golden g(424);
  g.Text(0, "searching..").Bytes(12, {12});
  g.Text(16, "Fuck_Ip").Text(32, "Fuck_Mac");
  g.Text(50, "192.168.1.20").Text(66, "00:12:34:AB:CD:EF");
  g.Bytes(84, {62, 0, 0, 0}).Bytes(88, {dhcp});
  if (staticFields) g.Text(92, "192.168.1.30").Text(108, "255.255.255.0").Text(124, "192.168.1.1").Text(140, "8.8.8.8");
  g.Text(172, "00:12:34:AB:CD:EF");
  g.Bytes(208, {0x00, 0x03, 0x00, 0x00});  // 768
  g.Bytes(308, {0x50, 0, 0, 0}).Bytes(312, {0x2A, 0x02, 0, 0}).Bytes(324, {0x40, 0x1F, 0, 0});
  g.Text(360, "admin");
  // "12345678" and 24 zero bytes under the key "60826082", from OpenSSL.
  g.Bytes(392, {0xF1, 0xB9, 0x1D, 0xFC, 0xF3, 0x22, 0xF1, 0x5C});
  // The last three password blocks are identical because each is an all-zero plaintext under the
  // same key in ECB mode.
  for (std::size_t block = 400; block < 424; block += 8) g.Bytes(block, {0x13, 0x1E, 0x9F, 0x44, 0xC5, 0x4E, 0x83, 0xF3});
  return g;
}

TEST(ModifyRequestEx, GoldenBytes) {
  EXPECT_EQ(BuildModifyRequestEx(SampleParameters()), ModifyRequestExGolden(true, 0).bytes());
}

TEST(ModifyRequestEx, DhcpOnLeavesTheAddressFieldsZero) {
  ModifyParameters p = SampleParameters();
  p.staticFieldsEnabled = false;
  p.dhcpFlag = 1;
  EXPECT_EQ(BuildModifyRequestEx(p), ModifyRequestExGolden(false, 1).bytes());
}

// The 23-character MAC is cut to 17 characters plus a zero in both MAC fields, and the
// 40-character password to 31 characters plus a zero before encryption; the test rebuilds that by
// encrypting 31 'p' bytes followed by a zero.
TEST(ModifyRequestEx, OverLongMacAndPasswordAreCutToTheirFields) {
  ModifyParameters p = SampleParameters();
  p.macText = "00:12:34:AB:CD:EF:99:88";
  p.password = std::string(40, 'p');
  const std::vector<std::uint8_t> bytes = BuildModifyRequestEx(p);
  for (std::size_t offset : {66u, 172u}) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[offset]), 17), "00:12:34:AB:CD:EF");
    EXPECT_EQ(bytes[offset + 17], 0) << offset;
  }
  EXPECT_EQ(bytes[84], 62);  // the field after the first MAC text is intact

  std::uint8_t plain[32] = {};
  std::memset(plain, 'p', 31);
  std::uint8_t cipher[32];
  DesEncrypt32(plain, cipher);
  EXPECT_EQ(0, std::memcmp(&bytes[392], cipher, 32));
}

// The verdict depends on the sender and byte 13. Only the request's current address counts as the
// device: status 0 accepts, 16 means a wrong password, any other status or a 13-byte reply gives
// no outcome. Empty datagrams and other senders, including the new address, are ignored.
TEST(ModifyReplyEx, JudgedBySenderTextAndStatusByte) {
  const std::vector<std::uint8_t> request = BuildModifyRequestEx(SampleParameters());
  const std::uint32_t device = Ip(192, 168, 1, 20);
  auto reply = [](std::size_t size, std::uint8_t status) {
    // Filling with 0xEE leaves byte 13 as the only byte a case sets on purpose.
    std::vector<std::uint8_t> r(size, 0xEE);
    if (size > 13) r[13] = status;
    return r;
  };
  const struct {
    std::uint32_t sender;
    std::vector<std::uint8_t> datagram;
    ModifyReplyVerdict verdict;
  } cases[] = {
      {device, reply(424, 0), ModifyReplyVerdict::kAccepted},
      {device, reply(14, 16), ModifyReplyVerdict::kWrongPassword},
      {device, reply(424, 1), ModifyReplyVerdict::kNoOutcome},
      {device, reply(1024, 255), ModifyReplyVerdict::kNoOutcome},
      {device, reply(13, 0), ModifyReplyVerdict::kNoOutcome},  // too short to hold a status
      {device, {}, ModifyReplyVerdict::kIgnore},
      {Ip(192, 168, 1, 30), reply(424, 0), ModifyReplyVerdict::kIgnore},  // already on its new address
      {Ip(192, 168, 1, 2), reply(424, 16), ModifyReplyVerdict::kIgnore},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeModifyReplyEx(request, c.sender, c.datagram.data(), c.datagram.size()), c.verdict)
        << std::hex << c.sender << " size " << std::dec << c.datagram.size();
  }
  // A null pointer with a nonzero size must be ignored rather than read.
  EXPECT_EQ(JudgeModifyReplyEx(request, device, nullptr, 20), ModifyReplyVerdict::kIgnore);
}

}  // namespace
}  // namespace tessaly
