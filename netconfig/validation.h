// The checks run on new network parameters before a modify: account and
// password rules, the address rule, the port rules of each device class, the
// subnet mask, the same-segment test and the gateway rule. They are pure: each
// returns which message the window must show and which field it must reset;
// the window shows the message and touches the controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/field_integer.h"
#include "netconfig/modify_messages.h"

namespace tessaly {

// What the window does to its fields after a failed check, before the message.
enum class FieldReset {
  kNone,
  kUserName,      // empty the user-name field (edit 1028) and its member, focus it, push the members to the controls
  kPassword,      // empty the password member and push the members to the controls
  kIpToOriginal,  // set the IP field (1005) back to the device's current address; the member keeps the rejected value
};

struct ModifyCheck {
  ModifyMessage message = ModifyMessage::kNone;  // kNone when the check passed
  FieldReset reset = FieldReset::kNone;
  bool Passed() const { return message == ModifyMessage::kNone; }
};

constexpr std::size_t kMaxPasswordChars = 31;

// Account rule, then password length rule (New search mode only): the user
// name must be exactly "admin" and the password at most 31 characters.
ModifyCheck CheckAccount(std::wstring_view userName, std::wstring_view password);

// Password presence rule: an empty password gives "Password error!".
ModifyCheck CheckPasswordPresence(std::wstring_view password);

// Address rule: any address whose last octet is neither 0 nor 255.
// Addresses are host-order values, first octet most significant.
bool AddressRuleAccepts(std::uint32_t address);

enum class IpFieldOnFailure { kKeep, kResetToOriginal };

// The address rule as a check: "Invalid IP address", resetting the IP field
// only on the paths that ask for it. Use kKeep for the device's current address.
ModifyCheck CheckAddress(std::uint32_t address, IpFieldOnFailure onFailure);

// Which port rules a device gets, by its 8-bit model text ("DVR" anywhere,
// case-sensitive) and its type code.
enum class PortRuleSet {
  kNone,           // DVR model, type 800 or more: always acceptable
  kDvr,            // DVR model, type below 800
  kHttpRangeOnly,  // other model, type 500 or more
  kFull,           // other model, type below 500
};
PortRuleSet ChoosePortRules(std::string_view model, int typeCode);

// The port fields as numbers (ReadFieldInteger of each field's text).
struct PortValues {
  int http = 0;
  int rtsp = 0;
  int mobile = 0;
};

// The port rules of the device's class, tried in their fixed order; the first
// that fails decides the message. Never resets a field.
ModifyCheck CheckPorts(std::string_view model, int typeCode, const PortValues& ports);

// True when the one bits of the mask form one run from the most significant
// bit (0.0.0.0 and 255.255.255.255 included). The caller shows
// "Invalid Netmask address" when it is false.
bool CheckNetmask(std::string_view maskText);

// True when address and gateway lie in the same network under the mask. The
// caller asks the segment confirmation when it is false.
bool CheckSameSegment(std::string_view maskText, std::string_view addressText, std::string_view gatewayText);

// Gateway rule (Old search mode and after a device SDK login): no mask, only
// the first three octets count.
struct GatewayDecision {
  enum class Action {
    kKeep,              // gateway acceptable as it is
    kFilled,            // gateway was 0.0.0.0: use `gateway` (a.b.c.1 of the address) and show it
    kAskConfirmation,   // ask the segment confirmation; Cancel ends the modify
  };
  Action action = Action::kKeep;
  std::uint32_t gateway = 0;
};
GatewayDecision ApplyGatewayRule(std::uint32_t address, std::uint32_t gateway);

}  // namespace tessaly
