// Decoding of the three search replies from blocks written at the offsets
// of their tables: every field of a typical reply, then one table of single
// field variations per kind, the device-type test and the duplicate keys.
#include "discovery/search_reply.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/common/golden_bytes.h"

namespace tessaly {
namespace {

using test_bytes::Bytes;
using test_bytes::Fill;
using test_bytes::Header;
using test_bytes::PutBytes;
using test_bytes::PutText;

// Wraps the block in a ReplyBlock of its kind, which pads or cuts it to that kind's size, and
// decodes it with a temporary Latin-1 decoder.
DeviceFields Decode(ReplyKind kind, const Bytes& block) {
  return DecodeReplyFields(ReplyBlock(kind, block.data(), block.size()), Latin1Decoder());
}

// Checks each field separately so a failure names the field that differs.
void ExpectFields(const DeviceFields& actual, const DeviceFields& expected) {
  EXPECT_EQ(actual.typeText, expected.typeText);
  EXPECT_EQ(actual.name, expected.name);
  EXPECT_EQ(actual.firmware, expected.firmware);
  EXPECT_EQ(actual.ip, expected.ip);
  EXPECT_EQ(actual.netmask, expected.netmask);
  EXPECT_EQ(actual.gateway, expected.gateway);
  EXPECT_EQ(actual.dns, expected.dns);
  EXPECT_EQ(actual.mac, expected.mac);
  EXPECT_EQ(actual.httpPort, expected.httpPort);
  EXPECT_EQ(actual.rtspPort, expected.rtspPort);
  EXPECT_EQ(actual.channels, expected.channels);
  EXPECT_EQ(actual.dhcp, expected.dhcp);
  EXPECT_EQ(actual.typeCode, expected.typeCode);
}

// SearchReply (348 bytes).
Bytes PrimaryReply() {
  Bytes b = Header(348, "searching..", 1);
  PutText(b, 13, "IPCAMERA");
  PutBytes(b, 23, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  PutText(b, 30, "192.168.1.64");
  PutText(b, 46, "255.255.255.0");
  PutText(b, 62, "192.168.1.1");
  PutText(b, 78, "8.8.8.8");
  PutText(b, 94, "Front door");
  PutText(b, 158, "V5.1.4 build 200101");
  // In Primary the type code is stored low byte first, while the ports that follow are stored high
  // byte first.
  PutBytes(b, 224, {0x2C, 0x01, 0x00, 0x00});  // type code 300
  PutBytes(b, 228, {0x00, 0x00, 0x00, 0x50});  // HTTP port 80
  PutBytes(b, 232, {0x00, 0x00, 0x02, 0x2A});  // RTSP port 554
  b[248] = 1;                                  // DHCP on
  b[249] = 4;                                  // channels
  return b;
}

// SearchReplyEx (544 bytes).
Bytes ExtendedReply() {
  Bytes b = Header(544, "searching..", 11);
  // Byte 20 is the Extended DHCP flag, as the "DHCP 255" case shows; 1 decodes as "Open".
  b[20] = 1;
  PutText(b, 24, "10.0.0.9");
  PutText(b, 40, "255.0.0.0");
  PutText(b, 56, "10.0.0.254");
  PutText(b, 72, "10.0.0.2");
  PutText(b, 104, "00:1A:2B:3C:4D:5E");
  PutText(b, 144, "Yard");
  PutBytes(b, 240, {0x00, 0x00, 0x1F, 0x90});  // 8080
  PutBytes(b, 244, {0x00, 0x00, 0x1F, 0x91});  // 8081
  // Byte 296 is the Extended channel count.
  b[296] = 16;
  PutBytes(b, 300, {0x26, 0x02, 0x00, 0x00});  // 550
  PutText(b, 304, "NVR");
  PutText(b, 384, "2.0.1");
  return b;
}

// SearchReplyOld (280 bytes).
Bytes OldReply() {
  Bytes b = Header(280, "search.....", 1);
  PutText(b, 13, "DVR");
  PutBytes(b, 23, {0xAB, 0xCD, 0xEF, 0x01, 0x02, 0x03});
  PutText(b, 30, "255.255.0.0");
  PutText(b, 60, "172.16.5.7");
  PutText(b, 90, "Gate");
  PutBytes(b, 156, {0x00, 0x00, 0x00, 0x50});
  PutBytes(b, 160, {0x00, 0x00, 0x02, 0x2A});
  // Byte 164 is the Old channel count; Old has no DHCP flag or type code.
  b[164] = 8;
  return b;
}

// Decodes each typical block and compares all thirteen fields against the values written above.
TEST(SearchReplyDecode, EveryFieldOfEachKind) {
  struct Case {
    ReplyKind kind;
    Bytes block;
    // typeText, name, firmware, ip, netmask, gateway, dns, mac, httpPort,
    // rtspPort, channels, dhcp, typeCode
    DeviceFields expected;
  };
  const Case cases[] = {
      {ReplyKind::Primary, PrimaryReply(),
       {L"IPCAMERA", L"Front door", L"V5.1.4 build 200101", L"192.168.1.64", L"255.255.255.0", L"192.168.1.1",
        L"8.8.8.8", L"00:1A:2B:3C:4D:5E", L"80", L"554", L"4", L"Open", L"300"}},
      {ReplyKind::Extended, ExtendedReply(),
       {L"NVR", L"Yard", L"2.0.1", L"10.0.0.9", L"255.0.0.0", L"10.0.0.254", L"10.0.0.2", L"00:1A:2B:3C:4D:5E",
        L"8080", L"8081", L"16", L"Open", L"550"}},
      // The Old reply carries no firmware, gateway, DNS, DHCP flag or type code.
      {ReplyKind::Old, OldReply(),
       {L"DVR", L"Gate", L"", L"172.16.5.7", L"255.255.0.0", L"", L"", L"AB:CD:EF:01:02:03", L"80", L"554", L"8",
        L"", L""}},
  };
  for (const Case& c : cases) {
    // The numeric kind labels each failure because ReplyKind has no printer here.
    SCOPED_TRACE(static_cast<int>(c.kind));
    ExpectFields(Decode(c.kind, c.block), c.expected);
  }
}

// `change` edits a fresh typical block of `kind`, and `field` is a member pointer to the one
// decoded string the case checks.
struct FieldCase {
  const char* what;
  ReplyKind kind;
  std::function<void(Bytes&)> change;
  std::wstring DeviceFields::*field;
  std::wstring expected;
};

// Extended is returned after the switch so every path yields a block.
Bytes FixtureOf(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Old:
      return OldReply();
    case ReplyKind::Primary:
      return PrimaryReply();
    case ReplyKind::Extended:
      break;
  }
  return ExtendedReply();
}

// Numbers decode as signed 32-bit values. Ports are read high byte first, so {0,1,0,0} is 65536.
// The type code is read low byte first, so {0x84,0x03,0,0} is 0x0384 = 900, and {0,0,0,0x80} is
// -2147483648. The channel byte is unsigned, so 0xFF is 255. Only a DHCP flag of 1 is "Open".
std::vector<FieldCase> FieldCases() {
  using F = DeviceFields;
  const auto P = ReplyKind::Primary;
  const auto X = ReplyKind::Extended;
  const auto O = ReplyKind::Old;
  // The last byte of each text field acts as a forced end, so a full 10-byte type field shows 9
  // characters. Fields without one run into the next: 40 'm' at Extended's 104 continue into the
  // name "Yard" at 144, and an Old mask of 30 at 30 continues into the IP at 60 until that field's
  // end at byte 89.
  return {
      // Numbers.
      {"RTSP port all ones is signed", P, [](Bytes& b) { PutBytes(b, 232, {0xFF, 0xFF, 0xFF, 0xFF}); }, &F::rtspPort, L"-1"},
      {"HTTP port top bit", P, [](Bytes& b) { PutBytes(b, 228, {0x80, 0x00, 0x00, 0x00}); }, &F::httpPort, L"-2147483648"},
      {"port bytes are big-endian", O, [](Bytes& b) { PutBytes(b, 156, {0x00, 0x01, 0x00, 0x00}); }, &F::httpPort, L"65536"},
      {"negative type code", P, [](Bytes& b) { PutBytes(b, 224, {0xFF, 0xFF, 0xFF, 0xFF}); }, &F::typeCode, L"-1"},
      {"most negative type code", X, [](Bytes& b) { PutBytes(b, 300, {0x00, 0x00, 0x00, 0x80}); }, &F::typeCode, L"-2147483648"},
      {"type code is little-endian", P, [](Bytes& b) { PutBytes(b, 224, {0x84, 0x03, 0x00, 0x00}); }, &F::typeCode, L"900"},
      {"channel byte is unsigned", P, [](Bytes& b) { b[249] = 0xFF; }, &F::channels, L"255"},
      {"old channel byte", O, [](Bytes& b) { b[164] = 0; }, &F::channels, L"0"},
      // DHCP flag.
      {"DHCP 2 is Close", P, [](Bytes& b) { b[248] = 2; }, &F::dhcp, L"Close"},
      {"DHCP 0 is Close", P, [](Bytes& b) { b[248] = 0; }, &F::dhcp, L"Close"},
      {"DHCP 255 is Close", X, [](Bytes& b) { b[20] = 0xFF; }, &F::dhcp, L"Close"},
      // MAC.
      {"MAC bytes upper-case", P, [](Bytes& b) { PutBytes(b, 23, {0xFF, 0xEE, 0x0A, 0x0B, 0xC0, 0x01}); }, &F::mac, L"FF:EE:0A:0B:C0:01"},
      {"extended MAC text runs into the name", X, [](Bytes& b) { Fill(b, 104, 40, 'm'); }, &F::mac, std::wstring(40, L'm') + L"Yard"},
      // Forced terminators.
      {"type text of 10 keeps 9", P, [](Bytes& b) { PutText(b, 13, "IPCAMERA12"); }, &F::typeText, L"IPCAMERA1"},
      {"extended type text of 10 keeps 9", X, [](Bytes& b) { PutText(b, 304, "NVR1234567"); }, &F::typeText, L"NVR123456"},
      {"old type text of 10 keeps 9", O, [](Bytes& b) { PutText(b, 13, "DVR1234567"); }, &F::typeText, L"DVR123456"},
      {"IP of 16 keeps 15", P, [](Bytes& b) { Fill(b, 30, 16, '1'); }, &F::ip, std::wstring(15, L'1')},
      {"mask of 16 keeps 15", P, [](Bytes& b) { Fill(b, 46, 16, '2'); }, &F::netmask, std::wstring(15, L'2')},
      {"gateway of 16 keeps 15", P, [](Bytes& b) { Fill(b, 62, 16, '3'); }, &F::gateway, std::wstring(15, L'3')},
      {"DNS of 16 keeps 15", P, [](Bytes& b) { Fill(b, 78, 16, '4'); }, &F::dns, std::wstring(15, L'4')},
      {"extended IP of 16 keeps 15", X, [](Bytes& b) { Fill(b, 24, 16, '1'); }, &F::ip, std::wstring(15, L'1')},
      {"extended mask of 16 keeps 15", X, [](Bytes& b) { Fill(b, 40, 16, '2'); }, &F::netmask, std::wstring(15, L'2')},
      {"extended gateway of 16 keeps 15", X, [](Bytes& b) { Fill(b, 56, 16, '3'); }, &F::gateway, std::wstring(15, L'3')},
      {"extended DNS of 16 keeps 15", X, [](Bytes& b) { Fill(b, 72, 16, '4'); }, &F::dns, std::wstring(15, L'4')},
      {"old IP of 30 keeps 29", O, [](Bytes& b) { Fill(b, 60, 30, '9'); }, &F::ip, std::wstring(29, L'9')},
      // Names: a full 64-byte field shows 63 bytes.
      {"name of 64 keeps 63", P, [](Bytes& b) { Fill(b, 94, 64, 'N'); }, &F::name, std::wstring(63, L'N')},
      {"extended name of 64 keeps 63", X, [](Bytes& b) { Fill(b, 144, 64, 'N'); }, &F::name, std::wstring(63, L'N')},
      {"old name of 64 keeps 63", O, [](Bytes& b) { Fill(b, 90, 64, 'N'); }, &F::name, std::wstring(63, L'N')},
      // Firmware versions.
      {"extended firmware of 126 is whole", X, [](Bytes& b) { Fill(b, 384, 126, 'f'); }, &F::firmware, std::wstring(126, L'f')},
      {"extended firmware of 127 is empty", X, [](Bytes& b) { Fill(b, 384, 127, 'f'); }, &F::firmware, L""},
      {"extended firmware filling 128 is cut to 127 and empty", X, [](Bytes& b) { Fill(b, 384, 128, 'f'); }, &F::firmware, L""},
      {"primary firmware runs into the type code", P, [](Bytes& b) { Fill(b, 158, 66, 'f'); }, &F::firmware,
       std::wstring(66, L'f') + L",\x01"},
      {"primary firmware stops at forced byte 265", P, [](Bytes& b) { Fill(b, 158, 150, 'f'); }, &F::firmware,
       std::wstring(107, L'f')},
      // The Old mask has no terminator of its own.
      {"old mask of 30 runs into the IP", O, [](Bytes& b) { Fill(b, 30, 30, '5'); }, &F::netmask,
       std::wstring(30, L'5') + L"172.16.5.7"},
      {"old mask of 30 and IP of 30 stop at byte 89", O, [](Bytes& b) { Fill(b, 30, 60, '5'); }, &F::netmask,
       std::wstring(59, L'5')},
  };
}

// Primary firmware at 158 filled with 66 'f' reaches 224 and picks up the type code's bytes 0x2C
// and 0x01 up to the zero, which gives ",\x01". With 150 'f' it stops at forced byte 265, keeping
// 265 - 158 = 107. Extended firmware keeps 126 characters but decodes as empty at 127 or more.
TEST(SearchReplyDecode, SingleFieldVariations) {
  for (const FieldCase& c : FieldCases()) {
    // Each case starts from a new copy, so only one field differs from the typical block.
    Bytes block = FixtureOf(c.kind);
    c.change(block);
    EXPECT_EQ(Decode(c.kind, block).*c.field, c.expected) << c.what;
  }
}

// Forced terminators are not written into the ReplyBlock. After decoding, the 16 '1' bytes at
// 30..45 are still there with no zero among them.
TEST(SearchReplyDecode, DecodingLeavesTheQueuedBlockAsItWas) {
  Bytes block = PrimaryReply();
  Fill(block, 30, 16, '1');
  const ReplyBlock reply(ReplyKind::Primary, block.data(), block.size());
  DecodeReplyFields(reply, Latin1Decoder());
  EXPECT_EQ(reply.bytes(), block);
}

// The cases show a type is known when the text contains "DVR", "IPCAMERA", "DECODER" or "NVR" with
// exact case anywhere in it. Empty text, partial words and split words are not known.
TEST(DeviceType, SubstringsAreCaseSensitive) {
  const std::pair<const char*, bool> cases[] = {
      {"XDVR1", true},   {"dvr", false},  {"IPCAMERA", true}, {"IPCamera", false}, {"DECODER", true},
      {"NVR", true},     {"", false},     {"DV", false},      {"D VR", false},     {"HD-NVR-8", true},
      {"ADECODERX", true}, {"IPCAMER", false},
  };
  for (const auto& [text, known] : cases) EXPECT_EQ(IsKnownDeviceType(text), known) << text;
}

// RawTypeText reads up to the first zero with no forced end. "XXXXXXXXNV" plus 'R' at byte 23
// gives "XXXXXXXXNVR", which is known through "NVR". Old text filling 13..279 stops at the block's
// end, 267 characters in.
TEST(DeviceType, RawTypeTextRunsPastItsField) {
  struct Case {
    const char* what;
    ReplyKind kind;
    std::function<void(Bytes&)> change;
    std::string raw;
    bool known;
  };
  const Case cases[] = {
      {"primary type text runs into the MAC bytes", ReplyKind::Primary,
       [](Bytes& b) {
         PutText(b, 13, "XXXXXXXXNV");
         PutBytes(b, 23, {'R', 0x00});
       },
       "XXXXXXXXNVR", true},
      {"extended type text runs into the unused bytes", ReplyKind::Extended,
       [](Bytes& b) {
         PutText(b, 304, "XXXXXXXXXX");
         PutText(b, 314, "DVR");
       },
       "XXXXXXXXXXDVR", true},
      {"old type text of dvr is unknown", ReplyKind::Old, [](Bytes& b) { PutText(b, 13, "dvr"); }, "dvr", false},
      {"old type text runs to the end of the block", ReplyKind::Old, [](Bytes& b) { Fill(b, 13, 267, 'A'); },
       std::string(267, 'A'), false},
  };
  for (const Case& c : cases) {
    Bytes block = FixtureOf(c.kind);
    c.change(block);
    const ReplyBlock reply(c.kind, block.data(), block.size());
    EXPECT_EQ(RawTypeText(reply), c.raw) << c.what;
    EXPECT_EQ(IsKnownDeviceType(RawTypeText(reply)), c.known) << c.what;
  }
  // The list still shows the type text cut at its forced terminator.
  Bytes block = PrimaryReply();
  // The decoded list text still stops at the field's ninth character.
  PutText(block, 13, "XXXXXXXXNV");
  PutBytes(block, 23, {'R', 0x00});
  EXPECT_EQ(Decode(ReplyKind::Primary, block).typeText, L"XXXXXXXXN");
}

// The keys are raw texts. A 16-character IP fills 30..45 and runs into the mask at 46. The
// Extended MAC keeps its lower case, and Old gives no MAC key, so Old devices are matched by
// address alone.
TEST(DuplicateKeys, ReadTheRawTextsBeforeAnyTerminatorIsForced) {
  const Latin1Decoder latin1;
  const Bytes primary = PrimaryReply();
  DuplicateKeys keys = ReadDuplicateKeys(ReplyBlock(ReplyKind::Primary, primary.data(), primary.size()), latin1);
  EXPECT_EQ(keys.ip, L"192.168.1.64");
  ASSERT_TRUE(keys.mac.has_value());
  EXPECT_EQ(*keys.mac, L"00:1A:2B:3C:4D:5E");

  Bytes runOn = PrimaryReply();
  PutText(runOn, 30, "192.168.100.2001");
  keys = ReadDuplicateKeys(ReplyBlock(ReplyKind::Primary, runOn.data(), runOn.size()), latin1);
  EXPECT_EQ(keys.ip, L"192.168.100.2001255.255.255.0");

  Bytes extended = ExtendedReply();
  PutText(extended, 104, "00:1a:2b:3c:4d:5e");
  keys = ReadDuplicateKeys(ReplyBlock(ReplyKind::Extended, extended.data(), extended.size()), latin1);
  EXPECT_EQ(keys.ip, L"10.0.0.9");
  ASSERT_TRUE(keys.mac.has_value());
  EXPECT_EQ(*keys.mac, L"00:1a:2b:3c:4d:5e");

  const Bytes old = OldReply();
  keys = ReadDuplicateKeys(ReplyBlock(ReplyKind::Old, old.data(), old.size()), latin1);
  EXPECT_EQ(keys.ip, L"172.16.5.7");
  EXPECT_FALSE(keys.mac.has_value());
}

}  // namespace
}  // namespace tessaly
