// Device-side discovery bytes: replies against golden blocks written from the
// offset tables, every misbehaviour's effect on them, and which datagrams a
// device takes for a search request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/discovery_protocol.h"
#include "tests/sim/golden.h"

namespace tessaly::sim {
namespace {

using test_bytes::TextAt;

// Builds fixture devices and checks BuildReply byte for byte against golden blocks, then checks
// each Misbehaviour flag against the well-behaved reply of the same device and request kind.
// FrontDoor serves the primary and extended kinds and OldDvr the old kind. With ORs one flag into
// a copy, so a good reply and a faulty reply come from one base and differ only by that flag. The
// request side is tested through ClassifyRequest, BuildRequest and RequestLocalAddress on
// hand-built datagrams, and DeviceAnswers maps each protocol family to the request kinds it
// replies to. Offsets and field sizes in the assertions follow the same layout tables as the
// golden blocks.
Device FrontDoor() {
  Device d;
  d.family = ProtocolFamily::NewBoth;
  d.typeText = "IPCAMERA";
  d.typeCode = 300;
  d.name = "Front Door";
  d.firmware = "V5.1.30.5 build 241001";
  d.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  d.channels = 1;
  d.net.ip = 0xC0A8320A;       // 192.168.50.10
  d.net.mask = 0xFFFFFF00;
  d.net.gateway = 0xC0A83201;  // 192.168.50.1
  d.net.dns = 0x08080808;
  d.net.httpPort = 80;
  d.net.rtspPort = 554;
  return d;
}

// Used only with the old request kind; every misbehaviour test picks it when the kind is
// SearchOld, so that each family is checked on its own reply layout.
Device OldDvr() {
  Device d;
  d.family = ProtocolFamily::Old;
  d.typeText = "DVR";
  d.name = "Old DVR";
  d.mac = {0x00, 0x1A, 0x2B, 0x00, 0x00, 0x20};
  d.channels = 8;
  d.net.ip = 0xC0A83214;  // 192.168.50.20
  d.net.mask = 0xFFFFFF00;
  d.net.httpPort = 8000;
  d.net.rtspPort = 554;
  return d;
}

// Takes the device by value and ORs the flag in, so flags already set survive and the caller's
// device is left as it was.
Device With(Device d, Misbehaviour m) {
  d.misbehaviours |= static_cast<std::uint32_t>(m);
  return d;
}

// Each kind is paired with a device whose family answers it, as FamiliesAnswerTheirOwnKinds
// requires.
TEST(SimReplyBytes, WellBehavedRepliesMatchTheTables) {
  EXPECT_EQ(BuildReply(RequestKind::Search, FrontDoor()), golden::FrontDoorReply());
  EXPECT_EQ(BuildReply(RequestKind::SearchEx, FrontDoor()), golden::FrontDoorReplyEx());
  EXPECT_EQ(BuildReply(RequestKind::SearchOld, OldDvr()), golden::OldDvrReply());
}

// The DHCP flag sits at 248 in the primary reply and at 20 in the extended one, and the type code
// at 224 and 300. The type code is written little-endian in two's complement: -2 is 0xFFFFFFFE,
// giving the bytes FE FF FF FF.
TEST(SimReplyBytes, DhcpFlagAndNegativeTypeCode) {
  Device d = FrontDoor();
  d.net.dhcp = true;
  d.typeCode = -2;
  std::vector<std::uint8_t> primary = BuildReply(RequestKind::Search, d);
  std::vector<std::uint8_t> ex = BuildReply(RequestKind::SearchEx, d);
  EXPECT_EQ(primary[248], 1);
  EXPECT_EQ(ex[20], 1);
  EXPECT_EQ(std::vector<std::uint8_t>(primary.begin() + 224, primary.begin() + 228),
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<std::uint8_t>(ex.begin() + 300, ex.begin() + 304),
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

// A text longer than its field keeps one byte for the terminator. The 80-char name in the 64-byte
// field at 94 keeps 63 chars, with a zero at 94+63=157. The 11-char type text in the 10-byte field
// at 13 keeps 9 chars, "IPCAMERA-", with a zero at 22.
TEST(SimReplyBytes, LongTextsAreCutBeforeTheFieldEnd) {
  Device d = FrontDoor();
  d.name = std::string(80, 'N');
  d.typeText = "IPCAMERA-XL";
  std::vector<std::uint8_t> b = BuildReply(RequestKind::Search, d);
  EXPECT_EQ(TextAt(b, 94, 64), std::string(63, 'N'));
  EXPECT_EQ(b[157], 0);
  EXPECT_EQ(TextAt(b, 13, 10), "IPCAMERA-");
  EXPECT_EQ(b[22], 0);
}

// One row per flag and kind, giving the 13 header bytes the faulty reply must carry.
struct HeaderCase {
  const char* name;
  Misbehaviour misbehaviour;
  RequestKind kind;
  std::vector<std::uint8_t> header;  // expected bytes 0..12
};

// Lays out a header as the cases expect it: 11 magic bytes, byte 11, then the command byte at 12.
// Every magic string passed in is exactly 11 chars long, so the copy stays inside it.
std::vector<std::uint8_t> Header(const char* magic, std::uint8_t byte11, std::uint8_t command) {
  std::vector<std::uint8_t> h(magic, magic + 11);
  h.push_back(byte11);
  h.push_back(command);
  return h;
}

// Read together, the rows show a good header: the family's magic, zero at byte 11, and command 1
// (11 for the extended reply). BadMagic puts '.' in byte 11, WrongFamily swaps in the other
// family's magic, and WrongCommand swaps 1 and 11. The length and every byte from 13 on must match
// the good reply.
TEST(SimMisbehaviour, HeaderFaultsChangeOnlyTheHeader) {
  const HeaderCase cases[] = {
      {"bad-magic primary", Misbehaviour::BadMagic, RequestKind::Search, Header("searching..", '.', 1)},
      {"bad-magic ex", Misbehaviour::BadMagic, RequestKind::SearchEx, Header("searching..", '.', 11)},
      {"bad-magic old", Misbehaviour::BadMagic, RequestKind::SearchOld, Header("search.....", '.', 1)},
      {"wrong-family primary", Misbehaviour::WrongFamily, RequestKind::Search, Header("search.....", 0, 1)},
      {"wrong-family old", Misbehaviour::WrongFamily, RequestKind::SearchOld, Header("searching..", 0, 1)},
      {"wrong-command primary", Misbehaviour::WrongCommand, RequestKind::Search, Header("searching..", 0, 11)},
      {"wrong-command ex", Misbehaviour::WrongCommand, RequestKind::SearchEx, Header("searching..", 0, 1)},
      {"wrong-command old", Misbehaviour::WrongCommand, RequestKind::SearchOld, Header("search.....", 0, 11)},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device base = c.kind == RequestKind::SearchOld ? OldDvr() : FrontDoor();
    std::vector<std::uint8_t> good = BuildReply(c.kind, base);
    std::vector<std::uint8_t> bad = BuildReply(c.kind, With(base, c.misbehaviour));
    // This is checked first because the std::equal below walks the faulty reply to its end while
    // reading the good one in step, so a longer faulty reply would read past the good one.
    ASSERT_EQ(bad.size(), good.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bad.begin(), bad.begin() + 13), c.header);
    EXPECT_TRUE(std::equal(bad.begin() + 13, bad.end(), good.begin() + 13));
  }
}

// For every kind, Oversize pads the good reply with zeros to exactly 600 bytes, and Short keeps
// only its first half, rounding down on an odd length.
TEST(SimMisbehaviour, SizeFaults) {
  for (RequestKind kind : {RequestKind::Search, RequestKind::SearchEx, RequestKind::SearchOld}) {
    SCOPED_TRACE(RequestName(kind));
    Device base = kind == RequestKind::SearchOld ? OldDvr() : FrontDoor();
    std::vector<std::uint8_t> good = BuildReply(kind, base);
    std::vector<std::uint8_t> over = BuildReply(kind, With(base, Misbehaviour::Oversize));
    ASSERT_EQ(over.size(), 600u);
    EXPECT_TRUE(std::equal(good.begin(), good.end(), over.begin()));
    EXPECT_TRUE(std::all_of(over.begin() + good.size(), over.end(), [](std::uint8_t b) { return b == 0; }));
    std::vector<std::uint8_t> cut = BuildReply(kind, With(base, Misbehaviour::Short));
    ASSERT_EQ(cut.size(), good.size() / 2);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), good.begin()));
  }
}

// The flags change only the MAC text in the 40-byte field at 104 of the extended reply. The
// single-flag rows show that the default is upper case with colons, and the last row shows the two
// flags combine. The primary reply must still equal its golden block.
TEST(SimMisbehaviour, MacTextFormsOnlyInTheExtendedReply) {
  struct Case {
    std::uint32_t set;
    const char* text;
  } cases[] = {
      {static_cast<std::uint32_t>(Misbehaviour::MacLowercase), "00:1a:2b:3c:4d:5e"},
      {static_cast<std::uint32_t>(Misbehaviour::MacDashes), "00-1A-2B-3C-4D-5E"},
      {static_cast<std::uint32_t>(Misbehaviour::MacLowercase) | static_cast<std::uint32_t>(Misbehaviour::MacDashes),
       "00-1a-2b-3c-4d-5e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Device d = FrontDoor();
    // The flags are assigned directly rather than set through With, so that the last row can set
    // both flags at once.
    d.misbehaviours = c.set;
    EXPECT_EQ(TextAt(BuildReply(RequestKind::SearchEx, d), 104, 40), c.text);
    EXPECT_EQ(BuildReply(RequestKind::Search, d), golden::FrontDoorReply());
  }
}

// Every text field of each reply, from the tables: with "unterminated" each
// is filled to its last byte and holds no zero.
TEST(SimMisbehaviour, UnterminatedTextsFillTheirFields) {
  // Offset and size of one text field, in bytes.
  struct Field {
    std::size_t offset, size;
  };
  struct Case {
    RequestKind kind;
    std::vector<Field> fields;
  } cases[] = {
      {RequestKind::SearchOld, {{13, 10}, {30, 30}, {60, 30}, {90, 64}}},
      {RequestKind::Search, {{13, 10}, {30, 16}, {46, 16}, {62, 16}, {78, 16}, {94, 64}, {158, 66}}},
      {RequestKind::SearchEx,
       {{24, 16}, {40, 16}, {56, 16}, {72, 16}, {104, 40}, {144, 64}, {304, 10}, {384, 128}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RequestName(c.kind));
    Device base = c.kind == RequestKind::SearchOld ? OldDvr() : FrontDoor();
    std::vector<std::uint8_t> b = BuildReply(c.kind, With(base, Misbehaviour::Unterminated));
    for (const Field& f : c.fields) {
      SCOPED_TRACE(f.offset);
      // A single zero anywhere in a field fails it, so any filler after the device's own value
      // must be nonzero as well.
      EXPECT_TRUE(std::none_of(b.begin() + f.offset, b.begin() + f.offset + f.size,
                               [](std::uint8_t x) { return x == 0; }));
    }
    // Texts still start with the device's own values.
    if (c.kind == RequestKind::Search) {
      EXPECT_EQ(std::string(b.begin() + 94, b.begin() + 104), "Front Door");
    }
  }
}

// ClassifyRequest accepts only an exact total length (263 old, 180 primary, 114 extended), the
// matching 11-byte magic, command 2 (10 for extended) and a zero byte 11. Each rejected row breaks
// exactly one of these rules, and an empty buffer yields None.
TEST(SimRequests, OnlyExactRequestsAreRecognised) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    RequestKind expected;
  };
  std::vector<Case> cases = {
      {"old", test_bytes::Header(263, "search.....", 2), RequestKind::SearchOld},
      {"primary", test_bytes::Header(180, "searching..", 2), RequestKind::Search},
      {"extended", test_bytes::Header(114, "searching..", 10), RequestKind::SearchEx},
      {"primary one byte long", test_bytes::Header(181, "searching..", 2), RequestKind::None},
      {"primary one byte short", test_bytes::Header(179, "searching..", 2), RequestKind::None},
      {"primary with command 1", test_bytes::Header(180, "searching..", 1), RequestKind::None},
      {"primary with command 10", test_bytes::Header(180, "searching..", 10), RequestKind::None},
      {"extended with command 2", test_bytes::Header(114, "searching..", 2), RequestKind::None},
      {"old magic at primary size", test_bytes::Header(180, "search.....", 2), RequestKind::None},
      {"new magic at old size", test_bytes::Header(263, "searching..", 2), RequestKind::None},
      {"header only", test_bytes::Header(13, "searching..", 2), RequestKind::None},
      {"empty", {}, RequestKind::None},
  };
  // This row is built separately because one byte of an otherwise valid primary request must
  // change after Header has laid it out.
  std::vector<std::uint8_t> nonZero11 = test_bytes::Header(180, "searching..", 2);
  nonZero11[11] = '.';
  cases.push_back({"byte 11 not zero", nonZero11, RequestKind::None});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifyRequest(c.bytes.data(), c.bytes.size()), c.expected);
  }
}

TEST(SimRequests, ProbeRequestsMatchTheTables) {
  std::vector<std::uint8_t> primary = test_bytes::Header(180, "searching..", 2);
  std::memcpy(&primary[13], "192.168.1.20", 12);
  EXPECT_EQ(BuildRequest(RequestKind::Search, 0xC0A80114), primary);

  std::vector<std::uint8_t> old = test_bytes::Header(263, "search.....", 2);
  std::memcpy(&old[13], "10.0.0.100", 10);
  EXPECT_EQ(BuildRequest(RequestKind::SearchOld, 0x0A000064), old);

  std::vector<std::uint8_t> ex = test_bytes::Header(114, "searching..", 10);
  std::memcpy(&ex[16], "Fuck_Ip", 7);
  std::memcpy(&ex[32], "Fuck_Mac", 8);
  EXPECT_EQ(BuildRequest(RequestKind::SearchEx, 0x0A000064), ex);
}

// The address field of the primary request is 16 bytes at 13, so a field filled with no zero still
// stops before byte 29. Read as SearchEx, the same buffer yields an empty string.
TEST(SimRequests, LocalAddressTextStaysInsideItsField) {
  std::vector<std::uint8_t> b = test_bytes::Header(180, "searching..", 2);
  std::memset(&b[13], '7', 16);
  b[29] = 'X';  // first reserved byte: not part of the text
  EXPECT_EQ(RequestLocalAddress(RequestKind::Search, b.data(), b.size()), std::string(16, '7'));
  EXPECT_EQ(RequestLocalAddress(RequestKind::SearchEx, b.data(), b.size()), "");
}

// NewBoth is the only family that answers two kinds, and no family answers None.
TEST(SimRequests, FamiliesAnswerTheirOwnKinds) {
  struct Case {
    ProtocolFamily family;
    bool old, primary, ex;
  } cases[] = {
      {ProtocolFamily::Old, true, false, false},
      {ProtocolFamily::New, false, true, false},
      {ProtocolFamily::NewEx, false, false, true},
      {ProtocolFamily::NewBoth, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FamilyName(c.family));
    Device d;
    d.family = c.family;
    EXPECT_EQ(DeviceAnswers(d, RequestKind::SearchOld), c.old);
    EXPECT_EQ(DeviceAnswers(d, RequestKind::Search), c.primary);
    EXPECT_EQ(DeviceAnswers(d, RequestKind::SearchEx), c.ex);
    EXPECT_FALSE(DeviceAnswers(d, RequestKind::None));
  }
}

}  // namespace
}  // namespace tessaly::sim
