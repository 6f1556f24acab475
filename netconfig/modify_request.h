// Builders of the three modify-IP requests (ModifyRequestOld 263 bytes,
// ModifyRequest 180, ModifyRequestEx 424) and the recogniser of the device's
// answer to ModifyRequestEx. All go to 255.255.255.255, UDP port 6789; the
// device is named only by its current address text inside the request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

constexpr std::size_t kModifyRequestOldSize = 263;
constexpr std::size_t kModifyRequestSize = 180;
constexpr std::size_t kModifyRequestExSize = 424;

constexpr std::uint8_t kModifyCommand = 3;     // ModifyRequestOld and ModifyRequest
constexpr std::uint8_t kModifyCommandEx = 12;  // ModifyRequestEx

// Receive buffer for ModifyReplyEx: a longer datagram is cut to this size.
constexpr std::size_t kModifyReplyMaxBytes = 1024;
// Each wait for ModifyReplyEx lasts at most this long; any datagram restarts it.
constexpr int kModifyReplyWaitMs = 10000;
// The whole exchange lasts at most this long, however many datagrams from
// others restart the wait: a sender that never stops cannot keep the window
// frozen. It then ends with "Recv Timeout!" like a wait that ran out.
constexpr int kModifyExchangeLimitMs = 30000;
// The status byte of ModifyReplyEx.
constexpr std::size_t kModifyReplyStatusOffset = 13;
// Where ModifyRequestEx carries the current address text the reply is judged by.
constexpr std::size_t kModifyExCurrentAddressOffset = 50;

// The values a modify request is built from. Addresses are host-order values,
// first octet most significant, written as "%d.%d.%d.%d". Texts are 8-bit
// (already converted with the ANSI code page).
struct ModifyParameters {
  std::uint32_t currentAddress = 0;  // the device's address before the change
  std::uint32_t newAddress = 0;
  std::uint32_t netmask = 0;
  std::uint32_t gateway = 0;
  std::uint32_t dns = 0;
  // The four static-address fields (new address, mask, gateway, DNS) are
  // written only while the IP field is enabled, i.e. with DHCP off; otherwise
  // they stay zero.
  bool staticFieldsEnabled = true;
  std::uint8_t dhcpFlag = 0;  // 1 = DHCP on, 0 = off
  std::int32_t httpPort = 0;
  std::int32_t rtspPort = 0;
  std::int32_t mobilePort = 0;
  std::string macText;  // "XX:XX:XX:XX:XX:XX"
  std::string userName;
  std::string password;
};

// Old search mode, command 3: addresses as 48-byte texts and the DHCP flag;
// no ports, DNS, MAC or account.
std::vector<std::uint8_t> BuildModifyRequestOld(const ModifyParameters& p);

// New search mode, command 3: addresses as 16-byte texts, the MAC as six
// bytes, little-endian ports and the DHCP flag.
std::vector<std::uint8_t> BuildModifyRequest(const ModifyParameters& p);

// New search mode, command 12: as ModifyRequest plus the MAC text twice, the
// user name and the password enciphered with DesEncrypt32. A MAC text longer
// than 17 characters or a password longer than 31 bytes is cut to fit its
// field with its terminating zero.
std::vector<std::uint8_t> BuildModifyRequestEx(const ModifyParameters& p);

// The six MAC bytes read from text like "%2x:%2x:%2x:%2x:%2x:%2x": one or two
// hex digits per byte, ":" between them. Reading stops at the first byte that
// cannot be read; that byte and the ones after it stay zero.
std::array<std::uint8_t, 6> MacBytesFromText(std::string_view macText);

// What a datagram received while waiting for ModifyReplyEx means.
enum class ModifyReplyVerdict {
  kIgnore,         // empty, or not from the device: keep waiting (a fresh wait)
  kAccepted,       // status 0: show "Modify Success"
  kWrongPassword,  // status 16: show "Password error!" and empty the password field
  kNoOutcome,      // any other status, or too short to hold one: end without a message
};

// Judges `reply` (as received, `size` bytes) from `senderAddress` (host
// order) against the ModifyRequestEx that was sent: the reply counts only when
// the sender's dotted text equals the request's current address text.
ModifyReplyVerdict JudgeModifyReplyEx(const std::vector<std::uint8_t>& request, std::uint32_t senderAddress,
                                      const std::uint8_t* reply, std::size_t size);

}  // namespace tessaly
