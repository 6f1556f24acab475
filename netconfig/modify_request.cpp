// Modify-IP request builders and the ModifyReplyEx recogniser. Every byte a
// layout does not name stays zero; integers are little-endian, ports included
// (unlike the big-endian ports of the search replies).
#include "netconfig/modify_request.h"

#include "core/byte_io.h"
#include "discovery/search_request.h"
#include "discovery/wire_format.h"
#include "netconfig/des.h"

namespace tessaly {

namespace {

// Where one layout puts its four static-address texts.
struct StaticAddressFields {
  // Offsets inside the packet where each text field starts; size is the width shared by all four
  // fields, and each text is written within it.
  std::size_t newAddress;
  std::size_t netmask;
  std::size_t gateway;
  std::size_t dns;  // 0: this layout carries no DNS
  std::size_t size;
};

// Writes nothing while staticFieldsEnabled is false, so with DHCP on the four fields stay zero.
// The DNS field is written only when the layout names an offset for it.
void WriteStaticAddresses(ByteWriter& w, const ModifyParameters& p, const StaticAddressFields& f) {
  if (!p.staticFieldsEnabled) return;
  w.text(f.newAddress, f.size, DottedText(p.newAddress));
  w.text(f.netmask, f.size, DottedText(p.netmask));
  w.text(f.gateway, f.size, DottedText(p.gateway));
  if (f.dns != 0) w.text(f.dns, f.size, DottedText(p.dns));
}

// ModifyRequestOld.
constexpr std::size_t kOldCurrentAddress = 13;
// Old layout: the current address at 13 takes 48 bytes and ends at 60, just before the new address
// at 61. The fields then follow every 48 bytes (61, 109, 157, ending at 204), with no DNS, and the
// DHCP flag sits at 253 of the 263 bytes.
constexpr StaticAddressFields kOldStatic = {61, 109, 157, 0, 48};
constexpr std::size_t kOldDhcp = 253;

// ModifyRequest.
constexpr std::size_t kCurrentAddress = 13;
// The 16-byte fields abut: current address 13, then 29, 45, 61 and 77. 77+16=93 is where the six
// MAC bytes start, ending at 98. The three four-byte ports follow at 100, 104 and 108, and the
// DHCP flag at 112.
constexpr StaticAddressFields kStatic = {29, 45, 61, 77, 16};
constexpr std::size_t kMacBytes = 93;
constexpr std::size_t kHttpPort = 100;
constexpr std::size_t kRtspPort = 104;
constexpr std::size_t kMobilePort = 108;
constexpr std::size_t kDhcp = 112;

// ModifyRequestEx.
constexpr std::size_t kExMacText = 66;
// 18 bytes hold a 17-character MAC text plus its terminating zero. 66+18=84, where the first
// constant begins; the second copy at 172 ends at 189.
constexpr std::size_t kExMacTextAgain = 172;
constexpr std::size_t kExMacTextSize = 18;
constexpr std::size_t kExConstant62 = 84;
constexpr std::size_t kExDhcp = 88;
// Four 16-byte fields from 92 to 155, right after the DHCP flag at 88.
constexpr StaticAddressFields kExStatic = {92, 108, 124, 140, 16};
constexpr std::size_t kExConstant768 = 208;
constexpr std::size_t kExHttpPort = 308;
constexpr std::size_t kExRtspPort = 312;
constexpr std::size_t kExMobilePort = 324;
// User name 360..391 and the enciphered password 392..423, which reach the last byte of the
// 424-byte request.
constexpr std::size_t kExUserName = 360;
constexpr std::size_t kExPassword = 392;
constexpr std::size_t kExAccountFieldSize = 32;

// Value of one hex digit in either case, or -1 for any other character, which the MAC reader takes
// as its stop.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The current address is always written; the static addresses only while enabled. No port, MAC or
// account field exists in this layout.
std::vector<std::uint8_t> BuildModifyRequestOld(const ModifyParameters& p) {
  ByteWriter w(kModifyRequestOldSize);
  WritePacketHeader(w, ProtocolFamily::Old, kModifyCommand);
  w.text(kOldCurrentAddress, kOldStatic.size, DottedText(p.currentAddress));
  WriteStaticAddresses(w, p, kOldStatic);
  w.u8(kOldDhcp, p.dhcpFlag);
  return std::move(w.bytes());
}

std::vector<std::uint8_t> BuildModifyRequest(const ModifyParameters& p) {
  ByteWriter w(kModifyRequestSize);
  WritePacketHeader(w, ProtocolFamily::New, kModifyCommand);
  w.text(kCurrentAddress, kStatic.size, DottedText(p.currentAddress));
  WriteStaticAddresses(w, p, kStatic);
  // Unreadable parts of the MAC text leave zero bytes here rather than failing the build.
  const std::array<std::uint8_t, 6> mac = MacBytesFromText(p.macText);
  w.raw(kMacBytes, mac.data(), mac.size());
  // Ports go out as signed 32-bit little-endian values, so a port field that reads as 0 is sent as
  // four zero bytes.
  w.i32le(kHttpPort, p.httpPort);
  w.i32le(kRtspPort, p.rtspPort);
  w.i32le(kMobilePort, p.mobilePort);
  w.u8(kDhcp, p.dhcpFlag);
  return std::move(w.bytes());
}

std::vector<std::uint8_t> BuildModifyRequestEx(const ModifyParameters& p) {
  ByteWriter w(kModifyRequestExSize);
  WritePacketHeader(w, ProtocolFamily::New, kModifyCommandEx);
  // The same two fixed texts as the extended search request.
  w.text(kRequestExIpOffset, kRequestExTextSize, kRequestExIpText);
  w.text(kRequestExMacOffset, kRequestExTextSize, kRequestExMacText);
  // JudgeModifyReplyEx later reads this text back from the sent request to match the sender of a
  // reply.
  w.text(kModifyExCurrentAddressOffset, kExStatic.size, DottedText(p.currentAddress));
  w.text(kExMacText, kExMacTextSize, p.macText);
  w.u32le(kExConstant62, 62);
  w.u8(kExDhcp, p.dhcpFlag);
  WriteStaticAddresses(w, p, kExStatic);
  w.text(kExMacTextAgain, kExMacTextSize, p.macText);
  w.u32le(kExConstant768, 768);
  w.i32le(kExHttpPort, p.httpPort);
  w.i32le(kExRtspPort, p.rtspPort);
  w.i32le(kExMobilePort, p.mobilePort);
  w.text(kExUserName, kExAccountFieldSize, p.userName);

  // The password travels enciphered: its text, zero-filled to 32 bytes, as
  // four DES blocks under the program's fixed key.
  ByteWriter plain(kExAccountFieldSize);
  // The 32-byte buffer starts as zeros, so the password is cut to 31 bytes and followed by zero
  // fill before it is enciphered.
  plain.text(0, kExAccountFieldSize, p.password);
  std::uint8_t cipher[kExAccountFieldSize];
  DesEncrypt32(plain.bytes().data(), cipher);
  w.raw(kExPassword, cipher, sizeof cipher);
  return std::move(w.bytes());
}

// Example: "00:1a:2B:3c:4d:5e" gives 00 1A 2B 3C 4D 5E. With "00:1a-2b:...", the '-' is not ':',
// so reading stops after byte 1 and bytes 2..5 stay zero.
std::array<std::uint8_t, 6> MacBytesFromText(std::string_view text) {
  std::array<std::uint8_t, 6> mac{};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (i > 0) {
      // Every byte after the first must be preceded by exactly one ':'.
      if (pos >= text.size() || text[pos] != ':') break;
      ++pos;
    }
    // Like the "%2x" conversion: blanks first, then at most two hex digits.
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
    int value = -1;
    // value stays -1 until a digit is read. A third digit is left unread, so "abc:..." yields 0xAB
    // and then stops at 'c'.
    for (int digits = 0; digits < 2 && pos < text.size() && HexDigit(text[pos]) >= 0; ++digits, ++pos) {
      value = (value < 0 ? 0 : value * 16) + HexDigit(text[pos]);
    }
    // No digit at this position ends reading, which leaves this byte and all later ones zero.
    if (value < 0) break;
    mac[i] = static_cast<std::uint8_t>(value);
  }
  return mac;
}

ModifyReplyVerdict JudgeModifyReplyEx(const std::vector<std::uint8_t>& request, std::uint32_t senderAddress,
                                      const std::uint8_t* reply, std::size_t size) {
  // A null or empty datagram is ignored and the wait goes on.
  if (reply == nullptr || size == 0) return ModifyReplyVerdict::kIgnore;
  ByteReader sent(request.data(), request.size());
  const std::string currentAddress = sent.cstring(kModifyExCurrentAddressOffset);
  // A request too short to hold the address text fails the reader, and the reply is then ignored
  // like one from another sender.
  if (!sent.ok() || DottedText(senderAddress) != currentAddress) return ModifyReplyVerdict::kIgnore;

  ByteReader answer(reply, size);
  const std::uint8_t status = answer.u8(kModifyReplyStatusOffset);
  // A reply too short to reach the status byte at 13 ends the wait with no message.
  if (!answer.ok()) return ModifyReplyVerdict::kNoOutcome;
  if (status == 0) return ModifyReplyVerdict::kAccepted;
  // Only statuses 0 and 16 carry a verdict; every other status ends without a message.
  if (status == 16) return ModifyReplyVerdict::kWrongPassword;
  return ModifyReplyVerdict::kNoOutcome;
}

}  // namespace tessaly
