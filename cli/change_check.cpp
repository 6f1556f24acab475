// Checks on a requested change, before anything is sent.
#include "cli/change_check.h"

#include "cli/utf8_text.h"
#include "cli/value_text.h"
#include "core/byte_io.h"
#include "core/dotted_address.h"
#include "core/type_codes.h"
#include "netconfig/validation.h"

namespace tessaly::cli {

namespace {

// Turns the row's texts into numbers; a DHCP state the row does not show counts as off.
NetworkSettings CurrentSettings(const ConsoleDevice& device) {
  const DeviceFields& d = device.fields;
  NetworkSettings s;
  s.ip = DottedToNumber(d.ip);
  s.netmask = DottedToNumber(d.netmask);
  // The Old layout shows no gateway; the window fills the field with a.b.c.1
  // of the row's address, and that is what its Old path sends.
  s.gateway = LayoutOf(device.protocol) == ListLayout::Old ? OldModeGateway(d.ip) : DottedToNumber(d.gateway);
  s.dns = DottedToNumber(d.dns);
  s.dhcp = DhcpOn(device).value_or(false);
  s.httpPort = ReadFieldInteger(d.httpPort);
  s.rtspPort = ReadFieldInteger(d.rtspPort);
  return s;
}

template <typename T>
bool Differs(const std::optional<T>& requested, T current) {
  // An absent request never counts as a difference; requesting the value the device already has
  // does not either.
  return requested && *requested != current;
}

// Refusals of changes the device's path cannot carry, which the window
// prevents by disabling or locking its fields. Empty when there is none.
std::wstring PathRefusal(const ConsoleDevice& device, ModifyRoute route, const ParameterChange& change,
                         const NetworkSettings& current, const NetworkSettings& target) {
  // Only requested values that differ count, so asking for the current address while DHCP stays on
  // is not refused.
  const bool staticChange = Differs(change.ip, current.ip) || Differs(change.netmask, current.netmask) ||
                            Differs(change.gateway, current.gateway) || Differs(change.dns, current.dns);
  if (target.dhcp && staticChange) return L"DHCP is on: turn it off to change the address, mask, gateway or DNS";
  if (route == ModifyRoute::kOldBroadcast) {
    // DNS is tested for presence, not difference: on the Old path any DNS request is refused, even
    // the current value.
    if (change.dns || Differs(change.httpPort, current.httpPort) || Differs(change.rtspPort, current.rtspPort)) {
      return L"The Old protocol does not change the ports or DNS";
    }
    // The Old path skips the RTSP and ONVIF refusals below.
    return L"";
  }
  // TargetSettings took every RTSP port the device can take.
  if (Differs(change.rtspPort, target.rtspPort)) {
    const int type = TypeCodeOf(device);
    return RtspPortFollowsHttp(type)
               ? L"The RTSP port of this device follows its HTTP port"
               : L"The RTSP port of this device cannot be changed";
  }
  if (route == ModifyRoute::kOnvif && Differs(change.dns, current.dns)) return L"DNS cannot be changed over ONVIF";
  return L"";
}

NetworkSettings TargetSettings(const ConsoleDevice& device, const ParameterChange& change,
                               const NetworkSettings& current) {
  // Starts from the current settings, so every setting left unrequested keeps the device's value.
  NetworkSettings t = current;
  t.ip = change.ip.value_or(t.ip);
  t.netmask = change.netmask.value_or(t.netmask);
  t.gateway = change.gateway.value_or(t.gateway);
  t.dns = change.dns.value_or(t.dns);
  t.dhcp = change.dhcp.value_or(t.dhcp);
  t.httpPort = change.httpPort.value_or(t.httpPort);
  const int type = TypeCodeOf(device);
  if (device.protocol == DeviceProtocol::kOnvif) {
    t.rtspPort = t.httpPort;  // an ONVIF row shows its one port twice
  } else if (LayoutOf(device.protocol) == ListLayout::New && RtspPortLocked(type)) {
    if (RtspPortFollowsHttp(type) && change.httpPort) t.rtspPort = t.httpPort;
  } else {
    t.rtspPort = change.rtspPort.value_or(t.rtspPort);
  }
  return t;
}

// Runs the window's checks of one path in its order; the first failure
// fills the verdict's refusal.
class WindowChecks {
 public:
  WindowChecks(const ConsoleDevice& device, ChangeVerdict& verdict, bool yes)
      : device_(device), verdict_(verdict), yes_(yes) {}

  bool Passed() const { return verdict_.Accepted(); }

  void Account(std::wstring_view user, std::wstring_view password) { Check(CheckAccount(user, password).message); }
  void PasswordPresent(std::wstring_view password) { Check(CheckPasswordPresence(password).message); }
  // Each check passes kNone on success; Check turns any other message into the refusal.
  void Address(std::uint32_t address) {
    Check(AddressRuleAccepts(address) ? ModifyMessage::kNone : ModifyMessage::kInvalidIp);
  }
  void Ports() {
    // The device's channels field is read as an integer and judged together with both target
    // ports.
    const PortValues ports{verdict_.target.httpPort, verdict_.target.rtspPort,
                           ReadFieldInteger(device_.fields.channels)};
    Check(CheckPorts(WideToUtf8(device_.fields.typeText), TypeCodeOf(device_), ports).message);
  }
  void Netmask() {
    Check(CheckNetmask(DottedText(verdict_.target.netmask)) ? ModifyMessage::kNone : ModifyMessage::kInvalidNetmask);
  }
  void SameSegment(std::uint32_t address) {
    const NetworkSettings& t = verdict_.target;
    // A gateway outside the segment is not refused outright: it needs confirmation through
    // AskSegment.
    if (!CheckSameSegment(DottedText(t.netmask), DottedText(address), DottedText(t.gateway))) AskSegment();
  }
  void GatewayRule() {
    // A filled gateway replaces the target's, so the changes listed afterwards show the filled
    // value.
    const GatewayDecision decision = ApplyGatewayRule(verdict_.target.ip, verdict_.target.gateway);
    if (decision.action == GatewayDecision::Action::kFilled) verdict_.target.gateway = decision.gateway;
    if (decision.action == GatewayDecision::Action::kAskConfirmation) AskSegment();
  }

 private:
  void Check(ModifyMessage message) {
    // Once a refusal is set, every later check is skipped: the first failure is the one reported.
    if (!Passed() || message == ModifyMessage::kNone) return;
    verdict_.refusal = ModifyMessageText(message);
    // The exit status is derived from the refusal's text.
    verdict_.status = ExitStatusOfWindowText(verdict_.refusal);
  }
  void AskSegment() {
    // With yes the confirmation counts as given; without it the segment question becomes the
    // refusal and needsYes is set.
    if (yes_ || !Passed()) return;
    Check(ModifyMessage::kSegmentConfirmation);
    verdict_.needsYes = true;
  }

  const ConsoleDevice& device_;
  ChangeVerdict& verdict_;
  bool yes_;
};

void RunWindowChecks(const ConsoleDevice& device, const NetworkSettings& current, std::wstring_view user,
                     std::wstring_view password, bool yes, ChangeVerdict& verdict) {
  // The order of the calls in each case matters, because only the first failure is kept.
  WindowChecks c(device, verdict, yes);
  const std::uint32_t newIp = verdict.target.ip;
  switch (verdict.route) {
    case ModifyRoute::kOldBroadcast:
      c.Address(newIp);
      // The window's Old path never checks the mask; a mask with holes is
      // refused here all the same, since no device can use it.
      if (verdict.target.netmask != current.netmask) c.Netmask();
      c.GatewayRule();
      break;
    case ModifyRoute::kUdp:
    case ModifyRoute::kUdpEx:
      c.Account(user, password);
      // The UDP paths check the current address before the account's password and the new address.
      c.Address(current.ip);
      // Below 500 the web authority check, which refuses an empty password
      // without asking, stands where the other path tests its presence.
      c.PasswordPresent(password);
      c.Ports();
      c.Address(newIp);
      c.Netmask();
      // Below 500 the window judges the gateway against the current address.
      c.SameSegment(verdict.route == ModifyRoute::kUdpEx ? newIp : current.ip);
      break;
    case ModifyRoute::kOnvif:
      c.Account(user, password);
      c.Address(newIp);
      c.PasswordPresent(password);
      c.Ports();
      c.Netmask();
      // ONVIF also judges the gateway against the current address.
      c.SameSegment(current.ip);
      break;
  }
}

// The settings that change. The Old layout shows no gateway or DHCP state:
// there a requested value counts as a change, and once anything changes
// both are listed, since the Old request always carries them.
std::vector<SettingChange> ListChanges(const ConsoleDevice& device, const ParameterChange& change,
                                       const NetworkSettings& target) {
  const SettingTexts before = CurrentSettingTexts(device);
  const SettingTexts after = TextsOf(target);
  // Differences are taken on numbers, not texts, so a port shown as "080" and a target of 80 do
  // not count as a change.
  const NetworkSettings current = CurrentSettings(device);
  const bool old = LayoutOf(device.protocol) == ListLayout::Old;
  bool differs[kSettingCount] = {
      target.ip != current.ip,
      target.netmask != current.netmask,
      target.gateway != current.gateway,
      target.dns != current.dns,
      target.dhcp != current.dhcp,
      target.httpPort != current.httpPort,
      target.rtspPort != current.rtspPort,
  };
  if (old) {
    // Requested gateway or DHCP counts even when equal to the derived value; DNS and ports never
    // count here, since PathRefusal refused them on this path.
    const bool anything = differs[0] || differs[1] || change.gateway || change.dhcp;
    differs[static_cast<std::size_t>(Setting::kGateway)] = anything;
    differs[static_cast<std::size_t>(Setting::kDhcp)] = anything;
  }
  std::vector<SettingChange> changes;
  // kSettings, the differs array and both SettingTexts share one order, so index i names the same
  // setting in each.
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (differs[i]) changes.push_back({kSettings[i], before[i], after[i]});
  }
  return changes;
}

}  // namespace

ModifyRoute RouteOf(const ConsoleDevice& device) {
  // The Old layout always takes the broadcast path, whatever its type code.
  if (LayoutOf(device.protocol) == ListLayout::Old) return ModifyRoute::kOldBroadcast;
  switch (ChooseModifyPath(TypeCodeOf(device))) {
    case ModifyPath::kOverOnvif:
      return ModifyRoute::kOnvif;
    case ModifyPath::kOverUdpEx:
      return ModifyRoute::kUdpEx;
    case ModifyPath::kOverUdp:
      break;
  }
  // kOverUdp falls through to here.
  return ModifyRoute::kUdp;
}

const char* SettingName(Setting setting) {
  switch (setting) {
    case Setting::kIp: return "ip";
    case Setting::kNetmask: return "netmask";
    case Setting::kGateway: return "gateway";
    case Setting::kDns: return "dns";
    case Setting::kDhcp: return "dhcp";
    case Setting::kHttpPort: return "http_port";
    case Setting::kRtspPort: return "rtsp_port";
  }
  // Returned only for a value outside the enumeration.
  return "";
}

SettingTexts CurrentSettingTexts(const ConsoleDevice& device) {
  const DeviceFields& d = device.fields;
  const std::optional<bool> dhcp = DhcpOn(device);
  // An unknown DHCP state gives an empty text.
  return {d.ip, d.netmask, d.gateway, d.dns, dhcp ? OnOffText(*dhcp) : L"", d.httpPort, d.rtspPort};
}

SettingTexts TextsOf(const NetworkSettings& s) {
  // Built in the order of CurrentSettingTexts, so the two can be compared index by index.
  return {Ipv4Text(s.ip),    Ipv4Text(s.netmask),         Ipv4Text(s.gateway),        Ipv4Text(s.dns),
          OnOffText(s.dhcp), std::to_wstring(s.httpPort), std::to_wstring(s.rtspPort)};
}

ChangeVerdict CheckChange(const ConsoleDevice& device, const ParameterChange& change, std::wstring_view user,
                          std::wstring_view password, bool yes) {
  ChangeVerdict verdict;
  verdict.route = RouteOf(device);
  const NetworkSettings current = CurrentSettings(device);
  verdict.target = TargetSettings(device, change, current);
  // Path refusals come first and always give kBadInput, before any account or address check.
  const std::wstring refusal = PathRefusal(device, verdict.route, change, current, verdict.target);
  if (!refusal.empty()) {
    verdict.refusal = refusal;
    verdict.status = ExitStatus::kBadInput;
    return verdict;
  }
  // A request that changes nothing returns here, without the window checks, so no account is
  // tested and no changes are listed.
  if (ListChanges(device, change, verdict.target).empty()) return verdict;
  RunWindowChecks(device, current, user, password, yes, verdict);
  // The list is built again after the checks because GatewayRule may have filled in the target's
  // gateway.
  if (verdict.Accepted()) verdict.changes = ListChanges(device, change, verdict.target);
  return verdict;
}

// Returns the first setting whose shown value is not the target's, as "http_port is 8080, not 80",
// or empty when all match.
std::wstring SettingsDifference(const ConsoleDevice& found, const NetworkSettings& target) {
  const SettingTexts shown = CurrentSettingTexts(found);
  const SettingTexts wanted = TextsOf(target);
  const bool old = LayoutOf(found.protocol) == ListLayout::Old;
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    const Setting setting = kSettings[i];
    const bool address = setting == Setting::kIp || setting == Setting::kNetmask || setting == Setting::kGateway ||
                         setting == Setting::kDns;
    // The Old layout shows no gateway, DNS or DHCP, so they cannot be confirmed; with DHCP on, the
    // device chooses its own address fields.
    if (old && (setting == Setting::kGateway || setting == Setting::kDns || setting == Setting::kDhcp)) continue;
    if (target.dhcp && address) continue;
    // Numbers compare as the device's texts read, so "080" is port 80.
    const bool same = setting == Setting::kHttpPort || setting == Setting::kRtspPort
                          ? ParsePort(shown[i]) == ParsePort(wanted[i])
                          : shown[i] == wanted[i];
    if (same) continue;
    // The setting names are plain ASCII, so each byte is widened to one wide character.
    const std::string name = SettingName(setting);
    return std::wstring(name.begin(), name.end()) + L" is " + (shown[i].empty() ? L"empty" : shown[i]) + L", not " +
           wanted[i];
  }
  return L"";
}

}  // namespace tessaly::cli
