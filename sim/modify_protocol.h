// The device side of the modify-IP requests: reading the three requests from
// their offset tables, deciding what a device does with one, and the answer
// to ModifyRequestEx. Read field by field on its own, so it cross-checks the
// program's builders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/device.h"

namespace tessaly::sim {

constexpr std::size_t kModifyRequestOldBytes = 263;
constexpr std::size_t kModifyRequestBytes = 180;
constexpr std::size_t kModifyRequestExBytes = 424;
constexpr std::uint8_t kCommandModify = 3;
constexpr std::uint8_t kCommandModifyEx = 12;
constexpr std::size_t kModifyPasswordFieldSize = 32;

// Status byte of the answer to ModifyRequestEx.
constexpr std::uint8_t kModifyStatusAccepted = 0;
constexpr std::uint8_t kModifyStatusWrongPassword = 16;

// One modify request as read. Address texts are empty when their field is
// (the sender leaves the static-address fields zero while DHCP is on).
struct ModifyRequestFields {
  ModifyKind kind = ModifyKind::New;
  std::string currentAddress;
  std::string newAddress;
  std::string netmask;
  std::string gateway;
  std::string dns;                         // not in ModifyRequestOld
  std::array<std::uint8_t, 6> macBytes{};  // ModifyRequest only
  std::string macText;                     // ModifyRequestEx only (offset 66)
  std::uint32_t httpPort = 0;              // little-endian on the wire; not in Old
  std::uint32_t rtspPort = 0;
  std::uint32_t mobilePort = 0;
  std::uint8_t dhcp = 0;
  std::string userName;  // ModifyRequestEx only
  std::array<std::uint8_t, kModifyPasswordFieldSize> passwordCipher{};
};

// Reads a modify request: magic of its family, command and exact size must
// match one of the three, else false (not a modify request).
bool ParseModifyRequest(const std::uint8_t* data, std::size_t size, ModifyRequestFields& out);

const char* ModifyKindRequestName(ModifyKind kind);

enum class ModifyVerdict {
  NotForMe,       // a kind the device does not take, or another device's address
  WrongPassword,  // ModifyRequestEx with another account: status 16, nothing changes
  Invalid,        // for this device but unusable parameters: ignored
  Accepted,       // `next` is the new state
};

struct ModifyPlan {
  ModifyVerdict verdict = ModifyVerdict::NotForMe;
  DeviceNetState next;
  std::string reason;  // for logs
};

// What `device` does with `request`. The device is named by its current
// address text, character for character.
ModifyPlan PlanModify(const Device& device, const ModifyRequestFields& request);

// The password field a sender with `password` writes: the text zero-padded
// to 32 bytes, enciphered as four DES blocks under the fixed key. The device
// compares ciphertexts and never deciphers.
std::array<std::uint8_t, kModifyPasswordFieldSize> EncipherModifyPassword(const std::string& password);

// The answer to ModifyRequestEx: the request echoed with `status` at offset
// 13 and the password field cleared. The program reads only the status and
// judges the answer by its sender's address.
std::vector<std::uint8_t> BuildModifyReplyEx(const std::uint8_t* request, std::size_t size, std::uint8_t status);

}  // namespace tessaly::sim
