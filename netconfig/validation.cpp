// Checks on the new network parameters of a modify.
#include "netconfig/validation.h"

#include "core/dotted_address.h"
#include "core/type_codes.h"

namespace tessaly {

namespace {

// Ports a device keeps for its own services, refused in any port field.
constexpr int kReservedPorts[] = {4000, 9001};

ModifyCheck Fail(ModifyMessage message, FieldReset reset = FieldReset::kNone) { return ModifyCheck{message, reset}; }

// Port 80 is the one HTTP value allowed below 1025, so 8080 passes and 1024 gives the HTTP range
// message.
bool HttpPortInRange(int port) { return port == 80 || (port >= 1025 && port <= 65534); }
bool RtspPortInRange(int port) { return port == 554 || (port >= 1025 && port <= 65534); }

// True when any of the three fields equals any reserved port, e.g. mobile 9001, whatever the other
// two hold.
bool AnyPortReserved(const PortValues& p) {
  for (int reserved : kReservedPorts) {
    if (p.http == reserved || p.mobile == reserved || p.rtsp == reserved) return true;
  }
  return false;
}

}  // namespace

ModifyCheck CheckAccount(std::wstring_view userName, std::wstring_view password) {
  // The name is tested first, so a wrong name with a 40-character password reports only the
  // account message.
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

PortRuleSet ChoosePortRules(std::string_view model, int typeCode) {
  // The model text is tested before the type code, so a DVR model never gets the kHttpRangeOnly or
  // kFull rules.
  if (model.find("DVR") != std::string_view::npos) {
    return PortsUncheckedForDvr(typeCode) ? PortRuleSet::kNone : PortRuleSet::kDvr;
  }
  return HttpPortRangeOnly(typeCode) ? PortRuleSet::kHttpRangeOnly : PortRuleSet::kFull;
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
      // Repeats and reserved ports are tested before the RTSP range, so RTSP 80 with HTTP 80
      // reports "repeated".
      if (p.rtsp == p.http || p.http == p.mobile || p.rtsp == p.mobile || AnyPortReserved(p)) {
        return Fail(ModifyMessage::kPortRepeated);
      }
      if (!RtspPortInRange(p.rtsp)) return Fail(ModifyMessage::kRtspPortRange);
      break;
  }
  // Every set but kNone reaches this HTTP range test, the last check in each order.
  return HttpPortInRange(p.http) ? ModifyCheck{} : Fail(ModifyMessage::kHttpPortRange);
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
