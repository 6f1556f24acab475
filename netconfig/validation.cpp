// Checks on the new network parameters of a modify.
#include "netconfig/validation.h"

#include <climits>

namespace tessaly {

namespace {

// Ports a device keeps for its own services, refused in any port field.
constexpr int kReservedPorts[] = {4000, 9001};

ModifyCheck Fail(ModifyMessage message, FieldReset reset = FieldReset::kNone) { return ModifyCheck{message, reset}; }

bool HttpPortInRange(int port) { return port == 80 || (port >= 1025 && port <= 65534); }
bool RtspPortInRange(int port) { return port == 554 || (port >= 1025 && port <= 65534); }

bool AnyPortReserved(const PortValues& p) {
  for (int reserved : kReservedPorts) {
    if (p.http == reserved || p.mobile == reserved || p.rtsp == reserved) return true;
  }
  return false;
}

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// Reads one "%u" number at `pos`: blanks, an optional sign, decimal digits.
// A minus sign wraps the value around as strtoul does; a number too large for
// 32 bits reads as 0xFFFFFFFF. False when there are no digits.
bool ReadUnsigned(std::string_view text, std::size_t& pos, std::uint32_t& value) {
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::uint64_t n = 0;
  bool any = false;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; any = true, ++pos) {
    if (n <= 0xFFFFFFFFu) n = n * 10 + static_cast<unsigned>(text[pos] - '0');
  }
  if (n > 0xFFFFFFFFu) {
    value = 0xFFFFFFFFu;
  } else {
    value = negative ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  }
  return any;
}

}  // namespace

ModifyCheck CheckAccount(std::wstring_view userName, std::wstring_view password) {
  if (userName != L"admin") return Fail(ModifyMessage::kAdministratorAccount, FieldReset::kUserName);
  if (password.size() > kMaxPasswordChars) return Fail(ModifyMessage::kPasswordTooLong, FieldReset::kPassword);
  return {};
}

ModifyCheck CheckPasswordPresence(std::wstring_view password) {
  return password.empty() ? Fail(ModifyMessage::kPasswordError) : ModifyCheck{};
}

bool AddressRuleAccepts(std::uint32_t address) {
  const std::uint32_t last = address & 0xFF;
  return last != 0 && last != 255;
}

ModifyCheck CheckAddress(std::uint32_t address, IpFieldOnFailure onFailure) {
  if (AddressRuleAccepts(address)) return {};
  return Fail(ModifyMessage::kInvalidIp,
              onFailure == IpFieldOnFailure::kResetToOriginal ? FieldReset::kIpToOriginal : FieldReset::kNone);
}

int ReadFieldInteger(std::wstring_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
  long long value = 0;
  for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos) {
    // Only over-long input reaches the limits; stop there instead of wrapping.
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[pos] - L'0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

PortRuleSet ChoosePortRules(std::string_view model, int typeCode) {
  if (model.find("DVR") != std::string_view::npos) return typeCode >= 800 ? PortRuleSet::kNone : PortRuleSet::kDvr;
  return typeCode >= 500 ? PortRuleSet::kHttpRangeOnly : PortRuleSet::kFull;
}

ModifyCheck CheckPorts(std::string_view model, int typeCode, const PortValues& p) {
  switch (ChoosePortRules(model, typeCode)) {
    case PortRuleSet::kNone:
      return {};
    case PortRuleSet::kDvr:
      // RTSP and mobile may be equal here, and RTSP has no range of its own.
      if (p.rtsp == p.http || p.http == p.mobile || AnyPortReserved(p)) return Fail(ModifyMessage::kPortRepeated);
      break;
    case PortRuleSet::kHttpRangeOnly:
      break;
    case PortRuleSet::kFull:
      if (p.rtsp == p.http || p.http == p.mobile || p.rtsp == p.mobile || AnyPortReserved(p)) {
        return Fail(ModifyMessage::kPortRepeated);
      }
      if (!RtspPortInRange(p.rtsp)) return Fail(ModifyMessage::kRtspPortRange);
      break;
  }
  return HttpPortInRange(p.http) ? ModifyCheck{} : Fail(ModifyMessage::kHttpPortRange);
}

std::uint32_t DottedTextToAddress(std::string_view text) {
  std::uint32_t parts[4] = {0, 0, 0, 0};
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') break;
      ++pos;
    }
    if (!ReadUnsigned(text, pos, parts[i])) break;
  }
  return ((parts[0] * 256 + parts[1]) * 256 + parts[2]) * 256 + parts[3];
}

bool CheckNetmask(std::string_view maskText) {
  const std::uint32_t inverse = ~DottedTextToAddress(maskText) + 1;
  return (inverse & (inverse - 1)) == 0;
}

bool CheckSameSegment(std::string_view maskText, std::string_view addressText, std::string_view gatewayText) {
  const std::uint32_t mask = DottedTextToAddress(maskText);
  return ((DottedTextToAddress(gatewayText) ^ DottedTextToAddress(addressText)) & mask) == 0;
}

GatewayDecision ApplyGatewayRule(std::uint32_t address, std::uint32_t gateway) {
  constexpr std::uint32_t kFirstThreeOctets = 0xFFFFFF00;
  if (gateway == 0) return {GatewayDecision::Action::kFilled, (address & kFirstThreeOctets) | 1};
  if ((gateway & kFirstThreeOctets) != (address & kFirstThreeOctets)) {
    return {GatewayDecision::Action::kAskConfirmation, gateway};
  }
  return {GatewayDecision::Action::kKeep, gateway};
}

}  // namespace tessaly
