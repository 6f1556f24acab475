// Dispatch of the ONVIF operations, authentication and the Set* requests.
#include "sim/onvif_device_service.h"

#include <ctime>

#include "core/byte_io.h"
#include "sim/log.h"
#include "sim/onvif_responses.h"
#include "sim/soap.h"

namespace tessaly::sim {

namespace {

// Content type of every ONVIF reply except the 405 answer, which switches to text/plain.
constexpr char kSoapContentType[] = "application/soap+xml; charset=utf-8";

// Bundles what each operation handler sees: the device being asked, the parsed SOAP request and
// the current Unix time in seconds. The references are valid only for the AnswerSoap call that
// builds it.
struct Request {
  const Device& device;
  const SoapRequest& soap;
  std::int64_t now;
};

using Operation = OnvifOutcome (*)(const Request&);

// Wraps the body in a SOAP envelope with an empty header. The status and change flag keep their
// OnvifOutcome defaults.
OnvifOutcome Ok(std::string body) {
  OnvifOutcome o;
  o.xml = SoapEnvelope("", body);
  return o;
}

// Builds a SOAP fault carrying the given HTTP status, fault code, ONVIF subcode and reason text.
OnvifOutcome Fault(int status, const char* code, const char* subcode, const std::string& reason) {
  OnvifOutcome o;
  o.status = status;
  o.xml = SoapFault(code, subcode, reason);
  return o;
}

// The fault the Set handlers return for an unacceptable value: HTTP 400 with subcode
// ter:InvalidArgVal.
OnvifOutcome BadArgument(const std::string& reason) { return Fault(400, "s:Sender", "ter:InvalidArgVal", reason); }

// A successful answer that also carries the device's new network state; Handle applies `next`
// through the reply's afterSent callback.
OnvifOutcome Change(std::string body, const DeviceNetState& next) {
  OnvifOutcome o = Ok(std::move(body));
  o.change = true;
  o.next = next;
  return o;
}

// Children of requests are matched by local name whatever their namespace:
// clients differ in where they put tt: and tds: elements.
const XmlElement* Find(const XmlElement* e, std::string_view local) { return e ? e->ChildAnyNs(local) : nullptr; }

// Compares the trimmed text exactly and tolerates a null element, so "true" matches but "True" or
// "1" does not.
bool TextIs(const XmlElement* e, const char* value) { return e && e->TrimmedText() == value; }

bool UsableAddress(std::uint32_t ip) {
  std::uint32_t first = ip >> 24;
  return ip != 0 && first != 127 && first < 224;
}

// Only the interface token eth0 is known. A request without an IPv4 element still reports a
// change, carrying the unchanged state.
OnvifOutcome SetNetworkInterfaces(const Request& r) {
  const XmlElement* op = r.soap.operation;
  const XmlElement* token = Find(op, "InterfaceToken");
  if (!token || token->TrimmedText() != "eth0") return BadArgument("no network interface with that token");
  const XmlElement* ipv4 = Find(Find(op, "NetworkInterface"), "IPv4");
  DeviceNetState next = r.device.net;
  if (!ipv4) return Change(PlainResponse("tds:SetNetworkInterfaces", "<tds:RebootNeeded>false</tds:RebootNeeded>"), next);
  if (TextIs(Find(ipv4, "Enabled"), "false")) return BadArgument("IPv4 cannot be switched off");
  bool dhcp = TextIs(Find(ipv4, "DHCP"), "true");
  const XmlElement* manual = Find(ipv4, "Manual");
  if (manual) {
    std::uint32_t ip = 0;
    const XmlElement* address = Find(manual, "Address");
    const XmlElement* prefix = Find(manual, "PrefixLength");
    std::string prefixText = prefix ? prefix->TrimmedText() : "";
    int length = 0;
    // A non-digit sets the length to 100, and once it reaches 100 it stops growing. So "24" gives
    // 24, while "2x" gives 100 and fails the 1 to 32 check below.
    for (char c : prefixText) length = (c >= '0' && c <= '9' && length < 100) ? length * 10 + (c - '0') : 100;
    if (!address || !ParseIpv4(address->TrimmedText(), ip) || !UsableAddress(ip))
      return BadArgument("invalid IPv4 address");
    // Empty text would parse as length 0, so it is rejected here as well.
    if (prefixText.empty() || length < 1 || length > 32) return BadArgument("invalid prefix length");
    next.ip = ip;
    next.mask = PrefixMask(length);
  } else if (!dhcp) {
    return BadArgument("neither a manual address nor DHCP");
  }
  // Without a DHCP server on the cable the device keeps its address.
  next.dhcp = dhcp;
  return Change(PlainResponse("tds:SetNetworkInterfaces", "<tds:RebootNeeded>false</tds:RebootNeeded>"), next);
}

// An absent IPv4Address leaves the gateway as it was and still reports a change; one that fails to
// parse rejects the request.
OnvifOutcome SetNetworkDefaultGateway(const Request& r) {
  DeviceNetState next = r.device.net;
  const XmlElement* gw = Find(r.soap.operation, "IPv4Address");
  if (gw && !ParseIpv4(gw->TrimmedText(), next.gateway)) return BadArgument("invalid gateway");
  return Change(PlainResponse("tds:SetNetworkDefaultGateway"), next);
}

// Only the first IPv4Address under DNSManual is read; an absent one keeps the current DNS server.
OnvifOutcome SetDns(const Request& r) {
  DeviceNetState next = r.device.net;
  const XmlElement* dns = Find(Find(r.soap.operation, "DNSManual"), "IPv4Address");
  if (dns && !ParseIpv4(dns->TrimmedText(), next.dns)) return BadArgument("invalid DNS address");
  return Change(PlainResponse("tds:SetDNS"), next);
}

// Checks every NetworkProtocols child in order, and the first bad one rejects the whole request,
// so nothing is applied. The port text is parsed like the prefix length, with 100000 as the cap,
// so junk text fails the 1 to 65535 check.
OnvifOutcome SetNetworkProtocols(const Request& r) {
  DeviceNetState next = r.device.net;
  for (const XmlElement& p : r.soap.operation->children) {
    if (p.local != "NetworkProtocols") continue;
    const XmlElement* name = p.ChildAnyNs("Name");
    const XmlElement* port = p.ChildAnyNs("Port");
    std::uint32_t value = 0;
    std::string text = port ? port->TrimmedText() : "";
    for (char c : text) value = (c >= '0' && c <= '9' && value < 100000) ? value * 10 + (c - '0') : 100000;
    if (!name || text.empty() || value < 1 || value > 65535) return BadArgument("invalid protocol port");
    std::string n = name->TrimmedText();
    // Only HTTP and RTSP can be set, and a later entry for the same name overrides an earlier one.
    if (n == "HTTP") next.httpPort = value;
    else if (n == "RTSP") next.rtspPort = value;
    else return Fault(400, "s:Sender", "ter:ServiceNotSupported", "protocol " + n + " not supported");
  }
  return Change(PlainResponse("tds:SetNetworkProtocols"), next);
}

// IncludeCapability is passed to ServicesResponse as true only when its text is exactly "true".
OnvifOutcome GetServices(const Request& r) {
  return Ok(ServicesResponse(r.device, TextIs(Find(r.soap.operation, "IncludeCapability"), "true")));
}

// Who may call an operation: anyone, a reader (anyone too on a device with
// anonymous reads) or only the account.
enum class Access { kPreAuth, kRead, kWrite };

// One row of the dispatch table: the operation's namespace and local name, who may call it, and
// its handler.
struct OperationEntry {
  const char* ns;
  const char* name;
  Access access;
  Operation run;
};

// kPreAuth operations pass whatever the token. Otherwise the token must be Accepted, except that a
// kRead also passes with no token at all on a device with the AnonymousReads quirk.
bool Admitted(const Device& device, Access access, WsAuth auth) {
  if (access == Access::kPreAuth || auth == WsAuth::Accepted) return true;
  // A wrong token is refused even where no token is needed, as devices do.
  return access == Access::kRead && auth == WsAuth::Missing && device.Has(OnvifQuirk::AnonymousReads);
}

// AnswerSoap searches this table in order and needs the operation's exact namespace, unlike the
// children of requests. SystemReboot only answers and carries no state change.
const OperationEntry kOperations[] = {
    {ns::kDevice, "GetSystemDateAndTime", Access::kPreAuth,
     [](const Request& r) { return Ok(SystemDateAndTimeResponse(r.now)); }},
    {ns::kDevice, "GetCapabilities", Access::kPreAuth,
     [](const Request& r) { return Ok(CapabilitiesResponse(r.device)); }},
    {ns::kDevice, "GetServices", Access::kPreAuth, GetServices},
    {ns::kDevice, "GetHostname", Access::kPreAuth, [](const Request& r) { return Ok(HostnameResponse(r.device)); }},
    {ns::kDevice, "GetDeviceInformation", Access::kRead,
     [](const Request& r) { return Ok(DeviceInformationResponse(r.device)); }},
    {ns::kDevice, "GetScopes", Access::kRead, [](const Request& r) { return Ok(ScopesResponse(r.device)); }},
    {ns::kDevice, "GetNetworkInterfaces", Access::kRead,
     [](const Request& r) { return Ok(NetworkInterfacesResponse(r.device)); }},
    {ns::kDevice, "GetNetworkDefaultGateway", Access::kRead,
     [](const Request& r) { return Ok(NetworkDefaultGatewayResponse(r.device)); }},
    {ns::kDevice, "GetDNS", Access::kRead, [](const Request& r) { return Ok(DnsResponse(r.device)); }},
    {ns::kDevice, "GetNetworkProtocols", Access::kRead,
     [](const Request& r) { return Ok(NetworkProtocolsResponse(r.device)); }},
    {ns::kDevice, "SetNetworkInterfaces", Access::kWrite, SetNetworkInterfaces},
    {ns::kDevice, "SetNetworkDefaultGateway", Access::kWrite, SetNetworkDefaultGateway},
    {ns::kDevice, "SetDNS", Access::kWrite, SetDns},
    {ns::kDevice, "SetNetworkProtocols", Access::kWrite, SetNetworkProtocols},
    {ns::kDevice, "SystemReboot", Access::kWrite,
     [](const Request&) { return Ok(PlainResponse("tds:SystemReboot", "<tds:Message>Rebooting</tds:Message>")); }},
    {ns::kMedia, "GetVideoSources", Access::kRead, [](const Request& r) { return Ok(VideoSourcesResponse(r.device)); }},
    {ns::kMedia, "GetProfiles", Access::kRead, [](const Request& r) { return Ok(ProfilesResponse(r.device)); }},
};

}  // namespace

// Parses the body, finds the row whose namespace and name match the operation, checks access, then
// the RefuseChanges quirk, and only then runs the handler. Unknown operations get
// ActionNotSupported with HTTP 500 without any token check. `operation` is set on every path for
// logging.
OnvifOutcome AnswerSoap(const Device& device, std::string_view body, std::int64_t unixSeconds) {
  SoapRequest soap;
  std::string error;
  if (!ParseSoapRequest(body, soap, error)) {
    // A body that does not parse as SOAP gets a WellFormed fault, with the parser's error text as
    // the reason.
    OnvifOutcome o = Fault(400, "s:Sender", "ter:WellFormed", error);
    o.operation = "(unreadable)";
    return o;
  }
  const XmlElement& op = *soap.operation;
  for (const OperationEntry& e : kOperations) {
    if (op.ns != e.ns || op.local != e.name) continue;
    OnvifOutcome o;
    // Access is checked before RefuseChanges, so an unauthorized write sees NotAuthorized rather
    // than OperationProhibited.
    if (!Admitted(device, e.access, CheckUsernameToken(soap.header, device.onvif.userName, device.onvif.password))) {
      o = Fault(400, "s:Sender", "ter:NotAuthorized", "Sender not Authorized");
    } else if (e.access == Access::kWrite && device.Has(OnvifQuirk::RefuseChanges)) {
      o = Fault(400, "s:Sender", "ter:OperationProhibited", "network settings are locked");
    } else {
      o = e.run(Request{device, soap, unixSeconds});
    }
    o.operation = e.name;
    return o;
  }
  OnvifOutcome o = Fault(500, "s:Receiver", "ter:ActionNotSupported", "Optional Action Not Implemented");
  o.operation = op.local;
  return o;
}

// Both paths share one handler. Dispatch goes by the SOAP operation, not by the path, so a media
// operation posted to the device path is still answered.
bool OnvifDeviceService::Serves(const std::string& path) {
  return path == "/onvif/device_service" || path == "/onvif/media_service";
}

// Creates each device's guard on first use, with the device name as realm, and keeps it so its
// nonces persist between requests. `index` must be a valid position in devices_.
HttpDigestGuard& OnvifDeviceService::Guard(int index) {
  auto it = guards_.find(index);
  if (it == guards_.end()) it = guards_.emplace(index, HttpDigestGuard(devices_[static_cast<std::size_t>(index)].name)).first;
  return it->second;
}

HttpReply OnvifDeviceService::Handle(int index, const HttpRequest& request) {
  const Device& device = devices_[static_cast<std::size_t>(index)];
  HttpResponse response;
  response.contentType = kSoapContentType;
  HttpReply reply;
  reply.keepAlive = request.WantsKeepAlive();
  // HTTP Digest is checked before the method, so on such a device even a GET without credentials
  // gets 401 and a fresh challenge rather than 405.
  if (device.Has(OnvifQuirk::HttpDigest) && !Guard(index).Accepts(request, device.onvif.userName, device.onvif.password)) {
    response.status = 401;
    // Guard(index) returns the same stored guard, so the nonce issued here is one Accepts will
    // recognise on the client's retry.
    response.headers.emplace_back("WWW-Authenticate", Guard(index).Challenge());
    response.body = SoapFault("s:Sender", "ter:NotAuthorized", "HTTP Digest required");
    LogVerbose(DeviceLabel(device) + " ONVIF: HTTP Digest demanded");
    reply.bytes = HttpResponseText(response, reply.keepAlive);
    return reply;
  }
  if (request.method != "POST") {
    response.status = 405;
    response.contentType = "text/plain";
    response.body = "POST SOAP requests here\n";
    response.headers.emplace_back("Allow", "POST");
    reply.bytes = HttpResponseText(response, reply.keepAlive);
    return reply;
  }
  // The handlers' Unix time comes from the wall clock, e.g. for GetSystemDateAndTime.
  OnvifOutcome outcome = AnswerSoap(device, request.body, static_cast<std::int64_t>(std::time(nullptr)));
  LogVerbose(DeviceLabel(device) + " ONVIF " + outcome.operation + ": " + std::to_string(outcome.status));
  response.status = outcome.status;
  response.body = std::move(outcome.xml);
  reply.bytes = HttpResponseText(response, reply.keepAlive);
  // The new state is applied through afterSent, after the reply bytes are sent, so the answer goes
  // out under the old settings. The lambda captures `this`, so the service must outlive the reply.
  if (outcome.change) {
    reply.afterSent = [this, index, next = outcome.next] {
      std::string error;
      // A refused change is only logged; the client has already received a success answer.
      if (!applier_.Apply(index, next, error))
        LogLine(DeviceLabel(devices_[static_cast<std::size_t>(index)]) + ": ONVIF change refused: " + error);
    };
  }
  return reply;
}

}  // namespace tessaly::sim
