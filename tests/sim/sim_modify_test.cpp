// The device side of the modify requests: the three layouts read from
// hand-written golden bytes, the program's own builders read back the same
// way, the decisions a device takes, the password check by ciphertext and
// the answer to ModifyRequestEx.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/byte_io.h"
#include "netconfig/modify_request.h"
#include "sim/modify_protocol.h"
#include "tests/sim/golden.h"

namespace tessaly::sim {
namespace {

using golden::Block;

// DES of "admin" + zeros and of eight zero bytes under the key "60826082",
// computed with an independent DES implementation.
constexpr std::uint8_t kAdminBlock[] = {0xB3, 0x85, 0x1B, 0xE4, 0x7E, 0x81, 0x1A, 0x76};
constexpr std::uint8_t kZeroBlock[] = {0x13, 0x1E, 0x9F, 0x44, 0xC5, 0x4E, 0x83, 0xF3};

// Takes the block by value and returns the copy with its 32-byte password cipher written at `at`.
// The first 8 bytes are kAdminBlock and the next three 8-byte blocks are kZeroBlock.
Block AdminCipher(Block b, std::size_t at) {
  std::memcpy(&b.bytes[at], kAdminBlock, 8);
  for (int i = 1; i < 4; ++i) std::memcpy(&b.bytes[at + 8 * i], kZeroBlock, 8);
  return b;
}

// ModifyRequestOld: 192.168.1.64 -> 192.168.1.70/255.255.0.0, gateway 192.168.1.1.
std::vector<std::uint8_t> GoldenOld() {
  // 263 bytes: the magic text at 0, command 3 at 12, then four text fields every 48 bytes from
  // offset 13 (13, 61, 109, 157).
  Block b(263);
  b.Text(0, "search.....").Bytes(12, {3});
  b.Text(13, "192.168.1.64").Text(61, "192.168.1.70").Text(109, "255.255.0.0").Text(157, "192.168.1.1");
  return b.bytes;
}

// ModifyRequest: 192.168.1.20 -> 10.0.0.5/255.255.255.0, gateway 10.0.0.1,
// DNS 8.8.4.4, MAC 00:12:34:AB:CD:EF, HTTP 8080, RTSP 8554, mobile 9000.
std::vector<std::uint8_t> GoldenNew() {
  // 180 bytes: command 3 at 12 and five 16-byte text fields from 13 to 77. The raw six-byte MAC
  // sits at 93 and the three four-byte ports at 100, 104 and 108; offset 112 holds the DHCP flag
  // that a later test sets.
  Block b(180);
  b.Text(0, "searching..").Bytes(12, {3});
  b.Text(13, "192.168.1.20").Text(29, "10.0.0.5").Text(45, "255.255.255.0").Text(61, "10.0.0.1").Text(77, "8.8.4.4");
  b.Bytes(93, {0x00, 0x12, 0x34, 0xAB, 0xCD, 0xEF});
  b.Bytes(100, {0x90, 0x1F, 0, 0}).Bytes(104, {0x6A, 0x21, 0, 0}).Bytes(108, {0x28, 0x23, 0, 0});
  return b.bytes;
}

// ModifyRequestEx: 192.168.1.30 -> 192.168.1.31, admin/admin, HTTP 81,
// RTSP 555, mobile 6001, MAC 00:1A:2B:3C:4D:5E.
std::vector<std::uint8_t> GoldenEx() {
  // 424 bytes with command 12. The user name is at 360, and the 32-byte password cipher fills 392
  // to the end.
  Block b(424);
  b.Text(0, "searching..").Bytes(12, {12});
  b.Text(16, "Fuck_Ip").Text(32, "Fuck_Mac");
  b.Text(50, "192.168.1.30").Text(66, "00:1A:2B:3C:4D:5E");
  b.Bytes(84, {62, 0, 0, 0});
  b.Text(92, "192.168.1.31").Text(108, "255.255.255.0").Text(124, "192.168.1.1").Text(140, "192.168.1.1");
  b.Text(172, "00:1A:2B:3C:4D:5E");
  b.Bytes(208, {0x00, 0x03, 0, 0});
  b.Bytes(308, {81, 0, 0, 0}).Bytes(312, {0x2B, 0x02, 0, 0}).Bytes(324, {0x71, 0x17, 0, 0});
  b.Text(360, "admin");
  return AdminCipher(b, 392).bytes;
}

// EXPECT rather than ASSERT, so a failed parse still returns default fields and the test goes on
// to report each mismatch.
ModifyRequestFields Parse(const std::vector<std::uint8_t>& bytes) {
  ModifyRequestFields f;
  EXPECT_TRUE(ParseModifyRequest(bytes.data(), bytes.size(), f));
  return f;
}

TEST(SimModifyRequests, GoldenBytesReadFieldByField) {
  ModifyRequestFields old = Parse(GoldenOld());
  EXPECT_EQ(old.kind, ModifyKind::Old);
  EXPECT_EQ(old.currentAddress, "192.168.1.64");
  EXPECT_EQ(old.newAddress, "192.168.1.70");
  EXPECT_EQ(old.netmask, "255.255.0.0");
  EXPECT_EQ(old.gateway, "192.168.1.1");
  EXPECT_EQ(old.dhcp, 0);

  ModifyRequestFields n = Parse(GoldenNew());
  EXPECT_EQ(n.kind, ModifyKind::New);
  EXPECT_EQ(n.currentAddress, "192.168.1.20");
  EXPECT_EQ(n.newAddress, "10.0.0.5");
  EXPECT_EQ(n.netmask, "255.255.255.0");
  EXPECT_EQ(n.gateway, "10.0.0.1");
  EXPECT_EQ(n.dns, "8.8.4.4");
  EXPECT_EQ(n.macBytes, (std::array<std::uint8_t, 6>{0x00, 0x12, 0x34, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(n.httpPort, 8080u);
  EXPECT_EQ(n.rtspPort, 8554u);
  EXPECT_EQ(n.mobilePort, 9000u);

  ModifyRequestFields ex = Parse(GoldenEx());
  EXPECT_EQ(ex.kind, ModifyKind::Ex);
  EXPECT_EQ(ex.currentAddress, "192.168.1.30");
  EXPECT_EQ(ex.macText, "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(ex.newAddress, "192.168.1.31");
  EXPECT_EQ(ex.dns, "192.168.1.1");
  EXPECT_EQ(ex.httpPort, 81u);
  EXPECT_EQ(ex.rtspPort, 555u);
  EXPECT_EQ(ex.mobilePort, 6001u);
  EXPECT_EQ(ex.userName, "admin");
  // Ties the hand-built cipher in GoldenEx to the program's own encipherment of "admin".
  EXPECT_EQ(ex.passwordCipher, EncipherModifyPassword("admin"));
}

// The program's builders and the device's reader agree field for field.
TEST(SimModifyRequests, ProgramBuildersReadBack) {
  ModifyParameters p;
  p.currentAddress = 0xC0A8011E;  // 192.168.1.30
  p.newAddress = 0xC0A8011F;
  p.netmask = 0xFFFFFF00;
  p.gateway = 0xC0A80101;
  p.dns = 0xC0A80101;
  p.httpPort = 81;
  p.rtspPort = 555;
  p.mobilePort = 6001;
  p.macText = "00:1A:2B:3C:4D:5E";
  p.userName = "admin";
  p.password = "admin";
  // The Ex builder must reproduce the golden bytes exactly, byte for byte.
  EXPECT_EQ(BuildModifyRequestEx(p), GoldenEx());

  ModifyRequestFields n = Parse(BuildModifyRequest(p));
  EXPECT_EQ(n.currentAddress, "192.168.1.30");
  EXPECT_EQ(n.newAddress, "192.168.1.31");
  EXPECT_EQ(n.macBytes, (std::array<std::uint8_t, 6>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
  ModifyRequestFields old = Parse(BuildModifyRequestOld(p));
  EXPECT_EQ(old.newAddress, "192.168.1.31");
  // The Old layout has no DNS field, so it reads back empty.
  EXPECT_EQ(old.dns, "");
}

TEST(SimModifyRequests, OnlyExactRequestsAreRecognised) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  auto changed = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  auto resized = [](std::vector<std::uint8_t> b, std::size_t n) {
    b.resize(n);
    return b;
  };
  // Each case alters one property of a valid request, and every one must be rejected. The empty
  // case passes a zero size.
  Case cases[] = {
      {"Old magic on a New-size request", changed(GoldenNew(), 8, '.')},
      {"search command", changed(GoldenNew(), 12, 2)},
      {"Ex command on 180 bytes", changed(GoldenNew(), 12, 12)},
      {"one byte short", resized(GoldenNew(), 179)},
      {"one byte long", resized(GoldenEx(), 425)},
      {"Old size with New magic", [] {
         std::vector<std::uint8_t> b = GoldenOld();
         std::memcpy(b.data(), "searching..", 11);
         return b;
       }()},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    ModifyRequestFields f;
    EXPECT_FALSE(ParseModifyRequest(c.bytes.data(), c.bytes.size(), f)) << c.what;
  }
}

TEST(SimModifyRequests, TextsStayInsideTheirFields) {
  std::vector<std::uint8_t> b = GoldenNew();
  // Bytes 13 to 28 are all set, with no terminating zero. The reader must stop at the field's 16
  // bytes rather than run into the next field at 29.
  std::memset(&b[13], '9', 16);  // current address fills its field, no zero byte
  ModifyRequestFields f = Parse(b);
  EXPECT_EQ(f.currentAddress, std::string(16, '9'));
  EXPECT_EQ(f.newAddress, "10.0.0.5");
}

Device MakeDevice(const char* ip, ModifyKind kinds) {
  Device d;
  ParseIpv4(ip, d.net.ip);
  d.net.mask = 0xFFFFFF00;
  d.net.gateway = (d.net.ip & 0xFFFFFF00) | 1;
  d.net.dns = d.net.gateway;
  d.modifyKinds = static_cast<std::uint32_t>(kinds);
  return d;
}

TEST(SimModifyPlans, DeviceIsNamedByItsCurrentAddressAndKind) {
  struct Case {
    const char* ip;
    ModifyKind takes;
    std::vector<std::uint8_t> request;
    ModifyVerdict verdict;
  } cases[] = {
      {"192.168.1.20", ModifyKind::New, GoldenNew(), ModifyVerdict::Accepted},
      {"192.168.1.21", ModifyKind::New, GoldenNew(), ModifyVerdict::NotForMe},
      {"192.168.1.20", ModifyKind::Ex, GoldenNew(), ModifyVerdict::NotForMe},
      {"192.168.1.64", ModifyKind::Old, GoldenOld(), ModifyVerdict::Accepted},
      {"192.168.1.64", ModifyKind::New, GoldenOld(), ModifyVerdict::NotForMe},
      {"192.168.1.30", ModifyKind::Ex, GoldenEx(), ModifyVerdict::Accepted},
      {"192.168.1.3", ModifyKind::Ex, GoldenEx(), ModifyVerdict::NotForMe},
  };
  // A device accepts only when its current address matches the request and it takes that request's
  // kind. Otherwise the verdict is NotForMe.
  for (const Case& c : cases) {
    Device d = MakeDevice(c.ip, c.takes);
    EXPECT_EQ(PlanModify(d, Parse(c.request)).verdict, c.verdict) << c.ip << " " << ModifyKindNames(d.modifyKinds);
  }
}

TEST(SimModifyPlans, AcceptedRequestsGiveTheNewState) {
  Device d = MakeDevice("192.168.1.20", ModifyKind::New);
  d.net.rtspPort = 554;
  ModifyPlan plan = PlanModify(d, Parse(GoldenNew()));
  ASSERT_EQ(plan.verdict, ModifyVerdict::Accepted);
  EXPECT_EQ(DottedText(plan.next.ip), "10.0.0.5");
  EXPECT_EQ(DottedText(plan.next.mask), "255.255.255.0");
  EXPECT_EQ(DottedText(plan.next.gateway), "10.0.0.1");
  EXPECT_EQ(DottedText(plan.next.dns), "8.8.4.4");
  EXPECT_EQ(plan.next.httpPort, 8080u);
  EXPECT_EQ(plan.next.rtspPort, 8554u);
  EXPECT_EQ(plan.next.mobilePort, 9000u);
  EXPECT_FALSE(plan.next.dhcp);

  // The Old request carries no ports or DNS: those stay.
  Device old = MakeDevice("192.168.1.64", ModifyKind::Old);
  // The port is set away from the request's, so keeping it shows the Old plan leaves it alone.
  old.net.httpPort = 8000;
  ModifyPlan oldPlan = PlanModify(old, Parse(GoldenOld()));
  ASSERT_EQ(oldPlan.verdict, ModifyVerdict::Accepted);
  EXPECT_EQ(DottedText(oldPlan.next.ip), "192.168.1.70");
  EXPECT_EQ(DottedText(oldPlan.next.mask), "255.255.0.0");
  EXPECT_EQ(oldPlan.next.httpPort, 8000u);
  EXPECT_EQ(oldPlan.next.dns, old.net.dns);
}

TEST(SimModifyPlans, DhcpWithEmptyAddressFieldsKeepsTheAddress) {
  std::vector<std::uint8_t> b = GoldenNew();
  // Clears the new address, mask, gateway and DNS fields (29 to 92) and sets the DHCP flag at 112.
  // The plan keeps the current address but still takes the ports.
  std::fill(b.begin() + 29, b.begin() + 93, 0);
  b[112] = 1;
  Device d = MakeDevice("192.168.1.20", ModifyKind::New);
  ModifyPlan plan = PlanModify(d, Parse(b));
  ASSERT_EQ(plan.verdict, ModifyVerdict::Accepted);
  EXPECT_TRUE(plan.next.dhcp);
  EXPECT_EQ(plan.next.ip, d.net.ip);
  EXPECT_EQ(plan.next.httpPort, 8080u);
}

TEST(SimModifyPlans, UnusableParametersAreIgnored) {
  struct Case {
    const char* what;
    std::size_t offset;
    const char* text;
  } cases[] = {
      {"address text", 29, "10.0.0"},
      {"broadcast address", 29, "10.0.0.255"},
      {"multicast address", 29, "239.1.1.1"},
      {"loopback", 29, "127.0.0.1"},
      {"holes in the mask", 45, "255.0.255.0"},
      {"zero mask", 45, "0.0.0.0"},
      {"gateway text", 61, "gw"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b = GoldenNew();
    // Clears the whole 16-byte field first, so no golden text trails the shorter bad value.
    std::fill(b.begin() + c.offset, b.begin() + c.offset + 16, 0);
    std::memcpy(&b[c.offset], c.text, std::strlen(c.text));
    EXPECT_EQ(PlanModify(MakeDevice("192.168.1.20", ModifyKind::New), Parse(b)).verdict, ModifyVerdict::Invalid)
        << c.what;
  }
  // Nothing at all: neither an address nor DHCP.
  std::vector<std::uint8_t> b = GoldenNew();
  // With the address fields empty and no DHCP flag, there is nothing to apply, so the verdict is
  // Invalid.
  std::fill(b.begin() + 29, b.begin() + 93, 0);
  EXPECT_EQ(PlanModify(MakeDevice("192.168.1.20", ModifyKind::New), Parse(b)).verdict, ModifyVerdict::Invalid);
}

TEST(SimModifyPlans, ExtendedRequestsCheckTheAccountByCiphertext) {
  struct Case {
    const char* user;
    const char* password;
    ModifyVerdict verdict;
  } cases[] = {
      {"admin", "admin", ModifyVerdict::Accepted},
      {"admin", "secret", ModifyVerdict::WrongPassword},
      {"root", "admin", ModifyVerdict::WrongPassword},
      {"admin", "", ModifyVerdict::WrongPassword},
  };
  for (const Case& c : cases) {
    // The golden Ex request carries admin and the cipher of "admin". Only a device whose own
    // account is exactly admin/admin accepts; any other user or password gives WrongPassword.
    Device d = MakeDevice("192.168.1.30", ModifyKind::Ex);
    d.userName = c.user;
    d.password = c.password;
    EXPECT_EQ(PlanModify(d, Parse(GoldenEx())).verdict, c.verdict) << c.user << "/" << c.password;
  }
  // "secret" enciphers to its own first block; the other three are zeros.
  std::array<std::uint8_t, 32> secret = EncipherModifyPassword("secret");
  const std::uint8_t expected[] = {0x07, 0xF4, 0x56, 0xD5, 0x0C, 0xB5, 0xE9, 0xDB};
  EXPECT_TRUE(std::equal(expected, expected + 8, secret.begin()));
  EXPECT_TRUE(std::equal(kZeroBlock, kZeroBlock + 8, secret.begin() + 24));
}

TEST(SimModifyReply, EchoesTheRequestWithTheStatus) {
  std::vector<std::uint8_t> request = GoldenEx();
  for (std::uint8_t status : {std::uint8_t{0}, std::uint8_t{16}, std::uint8_t{77}}) {
    // Status values 0 and 16 have their own verdicts below; 77 stands for any other status.
    std::vector<std::uint8_t> reply = BuildModifyReplyEx(request.data(), request.size(), status);
    ASSERT_EQ(reply.size(), 424u);
    EXPECT_EQ(reply[13], status);
    // The reply echoes bytes 0 to 12 and 14 to 391 of the request, puts the status at 13, and
    // zeroes the password cipher from 392.
    EXPECT_TRUE(std::equal(reply.begin(), reply.begin() + 13, request.begin()));
    EXPECT_TRUE(std::equal(reply.begin() + 14, reply.begin() + 392, request.begin() + 14));
    EXPECT_TRUE(std::all_of(reply.begin() + 392, reply.end(), [](std::uint8_t v) { return v == 0; }));
    // The program's own judge reads it as the device meant it.
    ModifyReplyVerdict verdict = JudgeModifyReplyEx(request, 0xC0A8011E, reply.data(), reply.size());
    EXPECT_EQ(verdict, status == 0    ? ModifyReplyVerdict::kAccepted
                       : status == 16 ? ModifyReplyVerdict::kWrongPassword
                                      : ModifyReplyVerdict::kNoOutcome);
  }
}

}  // namespace
}  // namespace tessaly::sim
