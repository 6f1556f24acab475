// The modify paths and their continuations. Each applies the checks of its
// path in their order and stops at the first that fails with its message;
// a library login that returns no session is reported at once, because no
// login event will ever follow it.
#include "netconfig/network_change_engine_win.h"

#include "core/byte_io.h"
#include "core/type_codes.h"
#include "http/http_request_win.h"
#include "netconfig/ansi_text_win.h"
#include "netconfig/login_records_win.h"

using tessaly::IpFieldOnFailure;
using tessaly::ModifyLogin;
using tessaly::ModifyMessage;
using tessaly::ModifyOutcome;
using tessaly::NetworkChange;
using tessaly::NetworkChangeSink;

// origIp becomes the address before the change, which the request uses to name the device. The
// other addresses pass through unchanged.
tessaly::ModifyParameters tessaly::ModifyParametersOf(const NetworkChange& change) {
  const tessaly::ModifyFields& f = change.fields;
  tessaly::ModifyParameters p;
  p.currentAddress = f.origIp;
  p.newAddress = f.ip;
  p.netmask = f.netmask;
  p.gateway = f.gateway;
  p.dns = f.dns;
  p.staticFieldsEnabled = f.staticFieldsEnabled;
  // Only the low byte of the DHCP field is sent: 1 stays 1, and 257 also becomes 1.
  p.dhcpFlag = static_cast<std::uint8_t>(f.dhcp & 0xFF);
  // Port fields are read from their text by ReadFieldInteger.
  p.httpPort = tessaly::ReadFieldInteger(f.httpPort);
  p.rtspPort = tessaly::ReadFieldInteger(f.rtspPort);
  p.mobilePort = tessaly::ReadFieldInteger(f.mobilePort);
  // The MAC, user name and password are converted to 8-bit text by ThreadAnsiText, as
  // ModifyParameters expects.
  p.macText = ThreadAnsiText(change.device.mac);
  p.userName = ThreadAnsiText(f.userName);
  p.password = ThreadAnsiText(f.password);
  return p;
}

namespace {

// The login record's source: the selected device's address and port with
// this account and these events.
LoginRecordSource LoginSourceOf(const tessaly::SelectedDevice& device, const std::wstring& userName,
                                const std::wstring& password, const tessaly::LoginEvents& events) {
  // Both the SDK and the ONVIF login records are built from this source; the port is read from the
  // device's port text.
  LoginRecordSource source;
  source.address = ThreadAnsiText(device.ip);
  source.port = tessaly::ReadFieldInteger(device.port);
  source.userName = ThreadAnsiText(userName);
  source.password = ThreadAnsiText(password);
  source.userData = events.userData;
  source.callback = events.callback;
  return source;
}

}  // namespace

// The engine takes shared ownership of both interface socket lists; others holding the same
// pointers see the same lists.
NetworkChangeEngine::NetworkChangeEngine(std::shared_ptr<InterfaceSockets> primary,
                                         std::shared_ptr<InterfaceSockets> extended)
    : m_sockList(std::move(primary)), m_sockListEx(std::move(extended)) {}

// No library session handle outlives the engine.
NetworkChangeEngine::~NetworkChangeEngine() { CloseSessions(); }

// The ONVIF session is closed first, then the SDK one. Each handle is reset to kNoDevLibHandle, so
// a second call logs out nothing.
void NetworkChangeEngine::CloseSessions() {
  if (m_hOnvifLogin != kNoDevLibHandle) {
    m_libraryCalls.onvifLogout(m_hOnvifLogin);
    m_hOnvifLogin = kNoDevLibHandle;
  }
  SdkLogout();
}

// Does nothing when no SDK session is open.
void NetworkChangeEngine::SdkLogout() {
  if (m_hSdkLogin == kNoDevLibHandle) return;
  m_libraryCalls.sdkLogout(m_hSdkLogin);
  m_hSdkLogin = kNoDevLibHandle;
}

// Judges the three port fields together with the device's model text and type code; the change
// itself is not touched.
tessaly::ModifyCheck NetworkChangeEngine::CheckPorts(const NetworkChange& change) const {
  const tessaly::PortValues ports{tessaly::ReadFieldInteger(change.fields.httpPort),
                                  tessaly::ReadFieldInteger(change.fields.rtspPort),
                                  tessaly::ReadFieldInteger(change.fields.mobilePort)};
  return tessaly::CheckPorts(ThreadAnsiText(change.device.model), tessaly::TypeCodeOf(change.device.type), ports);
}

// When the mask, address and gateway are not on one segment, the sink asks the user. OK continues
// and Cancel stops; callers turn Cancel into an outcome with no message.
bool NetworkChangeEngine::PassSameSegment(const NetworkChange& change, const std::string& addressText,
                                          NetworkChangeSink& sink) const {
  if (tessaly::CheckSameSegment(tessaly::DottedText(change.fields.netmask), addressText,
                                tessaly::DottedText(change.fields.gateway))) {
    return true;
  }
  return sink.ConfirmSegment();
}

bool NetworkChangeEngine::PassGatewayRule(NetworkChange& change, ModifyOutcome& outcome,
                                          NetworkChangeSink& sink) const {
  const tessaly::GatewayDecision decision = tessaly::ApplyGatewayRule(change.fields.ip, change.fields.gateway);
  switch (decision.action) {
    case tessaly::GatewayDecision::Action::kFilled:
      change.fields.gateway = decision.gateway;
      outcome.filledGateway = decision.gateway;
      return true;
    case tessaly::GatewayDecision::Action::kAskConfirmation:
      return sink.ConfirmSegment();
    case tessaly::GatewayDecision::Action::kKeep:
      break;
  }
  // Reached after kKeep, and also for any value outside the three actions; the gateway stays as
  // entered.
  return true;
}

// Works on a copy, so the caller's change keeps the gateway as entered. A Cancel returns an
// outcome with no message.
ModifyOutcome NetworkChangeEngine::BroadcastAfterGatewayRule(const NetworkChange& change, RequestBuilder build,
                                                             NetworkChangeSink& sink) {
  NetworkChange sent = change;
  ModifyOutcome outcome;
  if (!PassGatewayRule(sent, outcome, sink)) return outcome;
  ModifyOutcome reported = BroadcastModifyAndReport(build(tessaly::ModifyParametersOf(sent)));
  // BroadcastModifyAndReport makes a fresh outcome, so the filled gateway must be copied in again
  // for the front end to show it.
  reported.filledGateway = outcome.filledGateway;
  return reported;
}

// Success means the request went out on at least one socket, as counted by BroadcastModify.
ModifyOutcome NetworkChangeEngine::BroadcastModifyAndReport(std::vector<std::uint8_t> request) {
  // "Modify Success" says the request went out; with no socket, or every
  // send refused, it did not.
  return ModifyOutcome::Of(BroadcastModify(std::move(request)) > 0 ? ModifyMessage::kModifySuccess
                                                                   : ModifyMessage::kModifyFailed);
}

// Old mode skips the account check. In New mode device.ip is replaced by the dotted origIp, so the
// logins, the web check and the segment check all address the device at its current address.
// kOverUdp and any value outside the enumerators both end in ModifyOverUdp.
ModifyOutcome NetworkChangeEngine::Modify(tessaly::ProtocolFamily mode, int pathTypeCode, NetworkChange change,
                                          NetworkChangeSink& sink) {
  if (mode == tessaly::ProtocolFamily::Old) return ModifyOverOldBroadcast(change, sink);
  const tessaly::ModifyCheck account = tessaly::CheckAccount(change.fields.userName, change.fields.password);
  if (!account.Passed()) return ModifyOutcome::Of(account);
  const std::string current = tessaly::DottedText(change.fields.origIp);
  change.device.ip = std::wstring(current.begin(), current.end());
  switch (tessaly::ChooseModifyPath(pathTypeCode)) {
    case tessaly::ModifyPath::kOverOnvif:
      return ModifyOverOnvif(change, sink);
    case tessaly::ModifyPath::kOverUdpEx:
      return ModifyOverUdpEx(change, sink);
    case tessaly::ModifyPath::kOverUdp:
      break;
  }
  return ModifyOverUdp(change, sink);
}

// Only the new address is checked (the field is kept on failure), then the gateway rule; there is
// no port, netmask or segment check.
ModifyOutcome NetworkChangeEngine::ModifyOverOldBroadcast(const NetworkChange& change, NetworkChangeSink& sink) {
  const tessaly::ModifyCheck address = tessaly::CheckAddress(change.fields.ip, IpFieldOnFailure::kKeep);
  if (!address.Passed()) return ModifyOutcome::Of(address);
  return BroadcastAfterGatewayRule(change, &tessaly::BuildModifyRequestOld, sink);
}

ModifyOutcome NetworkChangeEngine::ModifyOverUdp(const NetworkChange& change, NetworkChangeSink& sink) {
  const tessaly::ModifyCheck current = tessaly::CheckAddress(change.fields.origIp, IpFieldOnFailure::kKeep);
  if (!current.Passed()) return ModifyOutcome::Of(current);
  // Set before either login below, so the sink knows a device-SDK login event belongs to this
  // modify.
  sink.ContinueOnLogin(ModifyLogin::kDeviceSdk);
  const tessaly::ModifyFields& f = change.fields;
  // The type kept at the row click decides here; it can differ from the
  // row's type that chose this path once the rows were reordered.
  if (tessaly::ProvedBySdkLogin(tessaly::TypeCodeOf(change.device.type))) {
    // A login with no handle is a wrong password at once. Otherwise the login event decides, and
    // an accepted one runs SendModifyRequest.
    if (SdkLogin(change.device, f.userName, f.password, change.sdkLoginFlag, change.sdkEvents) == 0) {
      return ModifyOutcome::Of(ModifyMessage::kPasswordError);
    }
    ModifyOutcome started;
    started.loginStarted = true;
    return started;
  }
  const tessaly::WebAuthority authority = CheckWebAuthority(change.device, f.userName, f.password);
  // The integer form is kept in m_nAuthResult, with 0 meaning refused.
  m_nAuthResult = tessaly::WebAuthorityAsInt(authority);
  if (m_nAuthResult == 0) {
    // A second chance: an accepted device SDK login continues the modify
    // with SendModifyRequest even though the refusal is shown now. An empty
    // password never reaches the device, and the IP field shows its current
    // address again before the message.
    ModifyOutcome refused = ModifyOutcome::Of(ModifyMessage::kPasswordError);
    // Only a refusal for an empty password sends the IP field back to its current address.
    if (authority == tessaly::WebAuthority::kEmptyPassword) refused.reset = tessaly::FieldReset::kIpToOriginal;
    if (!f.password.empty()) {
      // loginStarted is true only when the library returned a handle, so the front end waits for
      // an event only then.
      refused.loginStarted =
          SdkLogin(change.device, f.userName, f.password, change.sdkLoginFlag, change.sdkEvents) != 0;
    }
    return refused;
  }
  // The remaining checks in order: ports, new address (reset to the original on failure), netmask,
  // and segment against the current address.
  const tessaly::ModifyCheck ports = CheckPorts(change);
  if (!ports.Passed()) return ModifyOutcome::Of(ports);
  const tessaly::ModifyCheck address = tessaly::CheckAddress(f.ip, IpFieldOnFailure::kResetToOriginal);
  if (!address.Passed()) return ModifyOutcome::Of(address);
  if (!tessaly::CheckNetmask(tessaly::DottedText(f.netmask))) return ModifyOutcome::Of(ModifyMessage::kInvalidNetmask);
  if (!PassSameSegment(change, ThreadAnsiText(change.device.ip), sink)) return ModifyOutcome{};
  return BroadcastModifyAndReport(tessaly::BuildModifyRequest(tessaly::ModifyParametersOf(change)));
}

// Runs after an accepted SDK login: ports, the new address (kept on failure) and the gateway rule,
// then the ModifyRequest broadcast. There is no netmask or segment check here.
ModifyOutcome NetworkChangeEngine::SendModifyRequest(const NetworkChange& change, NetworkChangeSink& sink) {
  const tessaly::ModifyCheck ports = CheckPorts(change);
  if (!ports.Passed()) return ModifyOutcome::Of(ports);
  const tessaly::ModifyCheck address = tessaly::CheckAddress(change.fields.ip, IpFieldOnFailure::kKeep);
  if (!address.Passed()) return ModifyOutcome::Of(address);
  return BroadcastAfterGatewayRule(change, &tessaly::BuildModifyRequest, sink);
}

ModifyOutcome NetworkChangeEngine::ModifyOverUdpEx(const NetworkChange& change, NetworkChangeSink& sink) {
  const tessaly::ModifyFields& f = change.fields;
  const tessaly::ModifyCheck current = tessaly::CheckAddress(f.origIp, IpFieldOnFailure::kKeep);
  if (!current.Passed()) return ModifyOutcome::Of(current);
  const tessaly::ModifyCheck password = tessaly::CheckPasswordPresence(f.password);
  if (!password.Passed()) return ModifyOutcome::Of(password);
  const tessaly::ModifyCheck ports = CheckPorts(change);
  if (!ports.Passed()) return ModifyOutcome::Of(ports);
  const tessaly::ModifyCheck address = tessaly::CheckAddress(f.ip, IpFieldOnFailure::kResetToOriginal);
  if (!address.Passed()) return ModifyOutcome::Of(address);
  if (!tessaly::CheckNetmask(tessaly::DottedText(f.netmask))) return ModifyOutcome::Of(ModifyMessage::kInvalidNetmask);
  // Unlike ModifyOverUdp, the segment is judged against the new address text. ExchangeModifyEx
  // then sends ModifyRequestEx and waits for the device's answer.
  if (!PassSameSegment(change, tessaly::DottedText(f.ip), sink)) return ModifyOutcome{};
  return ExchangeModifyEx(change);
}

// The checks run before any login. An earlier ONVIF session is logged out first, so only one ONVIF
// handle is ever held.
ModifyOutcome NetworkChangeEngine::ModifyOverOnvif(const NetworkChange& change, NetworkChangeSink& sink) {
  const tessaly::ModifyFields& f = change.fields;
  const tessaly::ModifyCheck address = tessaly::CheckAddress(f.ip, IpFieldOnFailure::kKeep);
  if (!address.Passed()) return ModifyOutcome::Of(address);
  const tessaly::ModifyCheck password = tessaly::CheckPasswordPresence(f.password);
  if (!password.Passed()) return ModifyOutcome::Of(password);
  const tessaly::ModifyCheck ports = CheckPorts(change);
  if (!ports.Passed()) return ModifyOutcome::Of(ports);
  const DeviceLoginRecord record =
      MakeOnvifLoginRecord(LoginSourceOf(change.device, f.userName, f.password, change.onvifEvents));
  // Set before the login, so the sink routes the ONVIF login event to SetOnvifNetParam.
  sink.ContinueOnLogin(ModifyLogin::kOnvif);
  if (m_hOnvifLogin != kNoDevLibHandle) {
    m_libraryCalls.onvifLogout(m_hOnvifLogin);
    m_hOnvifLogin = kNoDevLibHandle;
  }
  m_hOnvifLogin = m_libraryCalls.onvifLogin(&record);
  if (m_hOnvifLogin == kNoDevLibHandle) return ModifyOutcome::Of(ModifyMessage::kModifyFailed);
  ModifyOutcome started;
  started.loginStarted = true;
  return started;
}

ModifyOutcome NetworkChangeEngine::SetOnvifNetParam(const NetworkChange& change, NetworkChangeSink& sink) {
  // An accepted-login event with no session open (a stray or repeated
  // event) has nothing to apply the parameters to.
  if (m_hOnvifLogin == kNoDevLibHandle) return ModifyOutcome::Of(ModifyMessage::kModifyFailed);
  // A failed check here returns with the ONVIF session still open; the next ONVIF login or
  // CloseSessions closes it.
  const tessaly::ModifyCheck address = tessaly::CheckAddress(change.fields.ip, IpFieldOnFailure::kResetToOriginal);
  if (!address.Passed()) return ModifyOutcome::Of(address);
  if (!tessaly::CheckNetmask(tessaly::DottedText(change.fields.netmask))) {
    return ModifyOutcome::Of(ModifyMessage::kInvalidNetmask);
  }
  if (!PassSameSegment(change, ThreadAnsiText(change.device.ip), sink)) return ModifyOutcome{};
  const OnvifDeviceInfo params = MakeOnvifNetParams(tessaly::ModifyParametersOf(change));
  // The library says whether the device took every change; a refusal (a
  // device with locked settings, one gone from the network) is a failure,
  // not a success.
  const bool applied = m_libraryCalls.onvifSetNetParam(m_hOnvifLogin, &params) != 0;
  // The session is closed whether or not the device took the parameters.
  m_libraryCalls.onvifLogout(m_hOnvifLogin);
  m_hOnvifLogin = kNoDevLibHandle;
  return ModifyOutcome::Of(applied ? ModifyMessage::kModifySuccess : ModifyMessage::kModifyFailed);
}

// Any earlier SDK session is logged out first. A flag of 1 becomes true and any other value false.
// The result is 1 with a handle and 0 without, and the handle stays in m_hSdkLogin until
// SdkLogout.
int NetworkChangeEngine::SdkLogin(const tessaly::SelectedDevice& device, const std::wstring& userName,
                                  const std::wstring& password, int loginFlag, const tessaly::LoginEvents& events) {
  SdkLogout();
  LoginRecordSource source = LoginSourceOf(device, userName, password, events);
  source.loginFlag = loginFlag == 1;
  const DeviceLoginRecord record = MakeSdkLoginRecord(source);
  m_hSdkLogin = m_libraryCalls.sdkLogin(&record);
  return m_hSdkLogin != kNoDevLibHandle ? 1 : 0;
}

// Converts with SystemAnsiText rather than the ThreadAnsiText used for login records, and uses a
// fresh HTTP getter on each call.
tessaly::WebAuthority NetworkChangeEngine::CheckWebAuthority(const tessaly::SelectedDevice& device,
                                                             const std::wstring& userName,
                                                             const std::wstring& password) {
  tessaly::WebAuthorityQuery query;
  query.deviceIp = SystemAnsiText(device.ip);
  query.devicePort = SystemAnsiText(device.port);
  query.model = SystemAnsiText(device.model);
  query.userName = SystemAnsiText(userName);
  query.password = SystemAnsiText(password);
  CHttpRequestGetter http;
  return tessaly::CheckWebAuthority(http, query, m_strBasicAuth);
}
