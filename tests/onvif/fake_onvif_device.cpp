// The scripted ONVIF device of the tests.
#include "tests/onvif/fake_onvif_device.h"

#include <cstdio>

#include "sim/xml_reader.h"
#include "tests/onvif/reference_platform.h"

namespace tessaly::onvif::testing {

namespace {

// The vocabularies, written out here on purpose: a wrong URI in the library
// must not be matched by the same wrong URI in its test peer.
constexpr char kEnvelopeUri[] = "http://www.w3.org/2003/05/soap-envelope";
constexpr char kDeviceUri[] = "http://www.onvif.org/ver10/device/wsdl";
constexpr char kSchemaUri[] = "http://www.onvif.org/ver10/schema";
constexpr char kMediaUri[] = "http://www.onvif.org/ver10/media/wsdl";
constexpr char kErrorUri[] = "http://www.onvif.org/ver10/error";
constexpr char kSecurityUri[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr char kUtilityUri[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr char kDigestType[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
// The realm is both sent in the 401 challenge and hashed into HA1 by DigestValid, so a client that
// answers the challenge hashes the same realm the device checks.
constexpr char kDigestRealm[] = "onvif";

using sim::XmlElement;

// Adds six bits per alphabet character and emits a byte whenever eight or more are buffered.
// Characters outside the alphabet, '=' padding and whitespace included, are skipped, and fewer
// than eight leftover bits are dropped. Example: "TWE=" gives 6, then 12 bits (one byte, 4 left),
// then 10 bits (a second byte, 2 left), so two bytes.
std::string Base64Decode(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string::npos) continue;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// Two lowercase hex digits per byte, so byte 0x0A becomes "0a"; pair holds the two digits plus the
// terminator that snprintf writes.
std::string Hex(const std::string& bytes) {
  std::string hex;
  char pair[3];
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

// Lowercase hex is the form in which the RFC 7616 hashes below are chained and compared.
std::string Md5Hex(const std::string& text) { return Hex(ReferenceMd5(text)); }

// "YYYY-MM-DDThh:mm:ssZ" to seconds; -1 for anything else.
std::int64_t ParseCreated(const std::string& text) {
  UtcFields f;
  char zone = 0;
  // All seven conversions must succeed and the last character must be 'Z'. A "+00:00" suffix reads
  // '+' as the zone, and fractional seconds such as "...:20.5Z" read '.', so both are refused.
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c", &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second,
                  &zone) != 7 ||
      zone != 'Z') {
    return -1;
  }
  return ReferenceUtcSeconds(f);
}

// The value of name="value" or name=value in a header.
std::string Param(const std::string& header, const std::string& name) {
  std::size_t at = 0;
  // A match counts only at the header start or after a space or comma, so a search for "nonce"
  // skips the "nonce=" inside "cnonce=".
  while ((at = header.find(name + "=", at)) != std::string::npos) {
    if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ',') break;
    ++at;
  }
  // A missing parameter yields empty text, which then fails the comparisons in DigestValid.
  if (at == std::string::npos) return {};
  at += name.size() + 1;
  // A quoted value runs to the next quote. An unquoted one, such as nc=00000001, runs to the next
  // comma or CR.
  if (at < header.size() && header[at] == '"') {
    const std::size_t end = header.find('"', at + 1);
    return header.substr(at + 1, end - at - 1);
  }
  const std::size_t end = header.find_first_of(",\r", at);
  return header.substr(at, end - at);
}

std::string HeaderValue(const std::string& request, const std::string& name) {
  // Header names match case-sensitively and only after a CRLF, so the request line itself is never
  // taken for a header.
  const std::size_t at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  // Skips the CRLF, the name, the colon and the space: the name's size plus 4.
  const std::size_t start = at + name.size() + 4;
  return request.substr(start, request.find("\r\n", start) - start);
}

std::string Fault(const std::string& subcode, const std::string& reason) {
  // Always a Sender fault. The env and ter prefixes it uses are declared by the envelope that
  // SoapResponse wraps around it.
  return "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>" + subcode +
         "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">" + reason +
         "</env:Text></env:Reason></env:Fault>";
}

// These null-tolerant helpers let chains of Child lookups end in nullptr or empty text instead of
// needing a check at each step.
std::string Text(const XmlElement* element) { return element == nullptr ? std::string() : element->TrimmedText(); }

const XmlElement* Child(const XmlElement* element, const char* ns, const char* local) {
  return element == nullptr ? nullptr : element->Child(ns, local);
}

// kNone means no UsernameToken was sent. kInvalid means one was sent but its type, time, user or
// digest did not check out.
enum class Token { kNone, kValid, kInvalid };

// WS-Security UsernameToken with PasswordDigest = Base64(SHA-1(nonce +
// created + password)), its Created time near the device's clock.
Token CheckToken(const XmlElement* header, const FakeOnvifDevice& device) {
  // A missing Header or Security element yields nullptr through Child, so a request without one
  // counts as kNone, not kInvalid.
  const XmlElement* token = Child(Child(header, kSecurityUri, "Security"), kSecurityUri, "UsernameToken");
  if (token == nullptr) return Token::kNone;
  const XmlElement* password = Child(token, kSecurityUri, "Password");
  const std::string* type = password == nullptr ? nullptr : password->Attribute("Type");
  const std::string nonce = Base64Decode(Text(Child(token, kSecurityUri, "Nonce")));
  const std::string created = Text(Child(token, kUtilityUri, "Created"));
  const std::int64_t when = ParseCreated(created);
  // The Type must equal the digest type exactly, and Created must lie within tokenWindow on either
  // side of the device clock, bounds included. With a window of 300 and a clock of 1700000000,
  // times 1699999700 through 1700000300 pass.
  if (type == nullptr || *type != kDigestType || when < 0 || when > device.state.utcSeconds + device.tokenWindow ||
      when < device.state.utcSeconds - device.tokenWindow) {
    return Token::kInvalid;
  }
  // The nonce and the sent password are compared as Base64-decoded raw bytes, while Created enters
  // the hash as the literal text sent, not as the parsed time.
  const bool valid = Text(Child(token, kSecurityUri, "Username")) == device.user &&
                     Base64Decode(Text(password)) == ReferenceSha1(nonce + created + device.password);
  return valid ? Token::kValid : Token::kInvalid;
}

// RFC 7616 with qop "auth" and MD5.
bool DigestValid(const std::string& request, const std::string& nonce, const FakeOnvifDevice& device) {
  const std::string header = HeaderValue(request, "Authorization");
  // Only the nonce this device issued is accepted; anything not starting with "Digest " is refused
  // before any hashing.
  if (header.compare(0, 7, "Digest ") != 0 || Param(header, "nonce") != nonce) return false;
  // HA1 hashes the username as sent. Whether it equals device.user is checked separately on the
  // last line.
  const std::string ha1 = Md5Hex(Param(header, "username") + ":" + kDigestRealm + ":" + device.password);
  // HA2 is fixed to the POST method and uses the uri parameter as sent, not the path on the
  // request line.
  const std::string ha2 = Md5Hex("POST:" + Param(header, "uri"));
  // The expected response is MD5(HA1:nonce:nc:cnonce:auth:HA2), with nc and cnonce taken from the
  // header as given.
  const std::string expected =
      Md5Hex(ha1 + ":" + nonce + ":" + Param(header, "nc") + ":" + Param(header, "cnonce") + ":auth:" + ha2);
  return Param(header, "username") == device.user && Param(header, "response") == expected;
}

}  // namespace

std::string SoapResponse(int status, const std::string& bodyXml, const std::string& extraHeaders) {
  const std::string envelope = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<env:Envelope xmlns:env=\"") +
                               kEnvelopeUri + "\" xmlns:dev=\"" + kDeviceUri + "\" xmlns:sch=\"" + kSchemaUri +
                               "\" xmlns:med=\"" + kMediaUri + "\" xmlns:ter=\"" + kErrorUri + "\">\n  <env:Body>" +
                               bodyXml + "</env:Body>\n</env:Envelope>\n";
  // Every status other than 200 and 401 is labelled Bad Request.
  const char* reason = status == 200 ? "OK" : status == 401 ? "Unauthorized" : "Bad Request";
  // Content-Length counts the envelope bytes. Each extra header must end in its own CRLF, because
  // the blank line is appended right after them.
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
         std::to_string(envelope.size()) + "\r\n" + extraHeaders + "\r\n" + envelope;
}

// Operations outside this set, GetSystemDateAndTime among them, are served without a token, unless
// a token is sent and fails.
FakeOnvifDevice::FakeOnvifDevice()
    : needAuth({"GetUsers", "SetNetworkProtocols", "SetNetworkDefaultGateway", "SetNetworkInterfaces",
                "SystemReboot"}) {}

std::vector<RecordedCall> FakeOnvifDevice::Calls() {
  // Returns a copy taken under the lock, so a test can read it while a server thread is still
  // answering.
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

std::string FakeOnvifDevice::Address() {
  std::lock_guard<std::mutex> guard(lock_);
  return state.address;
}

std::vector<std::string> FakeOnvifDevice::Operations() {
  std::vector<std::string> names;
  for (const RecordedCall& call : Calls()) names.push_back(call.operation);
  return names;
}

// Called from Answer under its lock. Read operations are built from state without parsing the
// body, Set operations parse it and change state, and any other name gets 400 ActionNotSupported.
std::string FakeOnvifDevice::Payload(const std::string& operation, const std::string& body, int& status) {
  status = 200;
  const std::string prefixed = "<sch:PrefixLength>" + std::to_string(state.prefixLength) + "</sch:PrefixLength>";
  if (operation == "GetSystemDateAndTime") {
    // The device's clock is split into calendar fields by the reference platform, not by the
    // library under test.
    const UtcFields t = ReferenceUtcFields(state.utcSeconds);
    return "<dev:GetSystemDateAndTimeResponse><dev:SystemDateAndTime><sch:DateTimeType>Manual</sch:DateTimeType>"
           "<sch:UTCDateTime><sch:Time><sch:Hour>" + std::to_string(t.hour) + "</sch:Hour><sch:Minute>" +
           std::to_string(t.minute) + "</sch:Minute><sch:Second>" + std::to_string(t.second) +
           "</sch:Second></sch:Time><sch:Date><sch:Year>" + std::to_string(t.year) + "</sch:Year><sch:Month>" +
           std::to_string(t.month) + "</sch:Month><sch:Day>" + std::to_string(t.day) +
           "</sch:Day></sch:Date></sch:UTCDateTime></dev:SystemDateAndTime></dev:GetSystemDateAndTimeResponse>";
  }
  if (operation == "GetDeviceInformation") {
    return "<dev:GetDeviceInformationResponse><dev:Manufacturer>" + state.manufacturer +
           "</dev:Manufacturer><dev:Model>" + state.model +
           "</dev:Model><dev:FirmwareVersion>1.0</dev:FirmwareVersion><dev:SerialNumber>S1</dev:SerialNumber>"
           "<dev:HardwareId>H1</dev:HardwareId></dev:GetDeviceInformationResponse>";
  }
  if (operation == "GetNetworkInterfaces") {
    const std::string address = "<sch:Address>" + state.address + "</sch:Address>" + prefixed;
    return "<dev:GetNetworkInterfacesResponse><dev:NetworkInterfaces token=\"" + state.token +
           "\"><sch:Enabled>true</sch:Enabled><sch:Info><sch:Name>eth0</sch:Name><sch:HwAddress>" + state.hwAddress +
           "</sch:HwAddress><sch:MTU>1500</sch:MTU></sch:Info><sch:IPv4><sch:Enabled>true</sch:Enabled><sch:Config>" +
           (state.dhcp ? "<sch:FromDHCP>" + address + "</sch:FromDHCP>" : "<sch:Manual>" + address + "</sch:Manual>") +
           "<sch:DHCP>" + (state.dhcp ? "true" : "false") +
           "</sch:DHCP></sch:Config></sch:IPv4></dev:NetworkInterfaces></dev:GetNetworkInterfacesResponse>";
  }
  if (operation == "GetNetworkDefaultGateway") {
    return "<dev:GetNetworkDefaultGatewayResponse><dev:NetworkGateway><sch:IPv4Address>" + state.gateway +
           "</sch:IPv4Address></dev:NetworkGateway></dev:GetNetworkDefaultGatewayResponse>";
  }
  if (operation == "GetDNS") {
    return "<dev:GetDNSResponse><dev:DNSInformation><sch:FromDHCP>false</sch:FromDHCP><sch:DNSManual>"
           "<sch:Type>IPv4</sch:Type><sch:IPv4Address>" + state.dns +
           "</sch:IPv4Address></sch:DNSManual></dev:DNSInformation></dev:GetDNSResponse>";
  }
  if (operation == "GetNetworkProtocols") {
    return "<dev:GetNetworkProtocolsResponse><dev:NetworkProtocols><sch:Name>HTTP</sch:Name><sch:Enabled>true"
           "</sch:Enabled><sch:Port>" + std::to_string(state.httpPort) +
           "</sch:Port></dev:NetworkProtocols><dev:NetworkProtocols><sch:Name>RTSP</sch:Name><sch:Enabled>true"
           "</sch:Enabled><sch:Port>554</sch:Port></dev:NetworkProtocols></dev:GetNetworkProtocolsResponse>";
  }
  if (operation == "GetCapabilities") {
    // The media XAddr follows the present address and port, so a device that moved or changed port
    // advertises the new location.
    return "<dev:GetCapabilitiesResponse><dev:Capabilities><sch:Media><sch:XAddr>http://" + state.address + ":" +
           std::to_string(state.httpPort) + "/onvif/media_service</sch:XAddr></sch:Media><sch:Extension>"
           "<sch:DeviceIO><sch:XAddr>http://x/</sch:XAddr><sch:VideoSources>" + std::to_string(state.videoSources) +
           "</sch:VideoSources></sch:DeviceIO></sch:Extension></dev:Capabilities></dev:GetCapabilitiesResponse>";
  }
  if (operation == "GetVideoSources") {
    std::string sources;
    // Tokens run v0 to v(n-1); the default of 4 sources gives v0 through v3.
    for (int i = 0; i < state.videoSources; ++i) {
      sources += "<med:VideoSources token=\"v" + std::to_string(i) + "\"><sch:Framerate>25</sch:Framerate>"
                 "</med:VideoSources>";
    }
    return "<med:GetVideoSourcesResponse>" + sources + "</med:GetVideoSourcesResponse>";
  }
  if (operation == "GetUsers") {
    return "<dev:GetUsersResponse><dev:User><sch:Username>" + user +
           "</sch:Username><sch:UserLevel>Administrator</sch:UserLevel></dev:User></dev:GetUsersResponse>";
  }
  XmlElement root;
  std::string error;
  sim::ParseXml(body, root, error);
  const XmlElement* request = Child(&root, kEnvelopeUri, "Body");
  // The first child of the envelope's Body is the request element that the Set branches read from.
  request = request == nullptr || request->children.empty() ? nullptr : &request->children.front();
  if (operation == "SetNetworkProtocols") {
    int port = 0;
    // If the Port text is missing or not a number, port stays 0 and httpPort becomes 0.
    std::sscanf(Text(Child(Child(request, kDeviceUri, "NetworkProtocols"), kSchemaUri, "Port")).c_str(), "%d", &port);
    state.httpPort = port;
    return "<dev:SetNetworkProtocolsResponse/>";
  }
  if (operation == "SetNetworkDefaultGateway") {
    const std::string gateway = Text(Child(request, kDeviceUri, "IPv4Address"));
    unsigned g[4] = {};
    unsigned a[4] = {};
    std::sscanf(gateway.c_str(), "%u.%u.%u.%u", &g[0], &g[1], &g[2], &g[3]);
    std::sscanf(state.address.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]);
    // With prefixLength 8 the mask keeps the top byte. The default address and gateway differ only
    // in the last byte, so they pass, while a gateway with a different first byte gets 400 under
    // strictGateway. Prefix 0 lets every gateway through. The & 0xFFFFFFFF below drops any bits
    // shifted past 32 when unsigned long is wider.
    const unsigned long mask = state.prefixLength == 0 ? 0 : 0xFFFFFFFFul << (32 - state.prefixLength);
    const unsigned long gw = (g[0] << 24) | (g[1] << 16) | (g[2] << 8) | g[3];
    const unsigned long ad = (a[0] << 24) | (a[1] << 16) | (a[2] << 8) | a[3];
    if (strictGateway && ((gw ^ ad) & mask & 0xFFFFFFFFul) != 0) {
      status = 400;
      return Fault("ter:InvalidArgVal", "gateway outside the subnet");
    }
    state.gateway = gateway;
    return "<dev:SetNetworkDefaultGatewayResponse/>";
  }
  if (operation == "SetNetworkInterfaces") {
    const XmlElement* ipv4 = Child(Child(request, kDeviceUri, "NetworkInterface"), kSchemaUri, "IPv4");
    // DHCP is set from every request. Address and prefix change only when a Manual block is
    // present, so switching to DHCP keeps the old address.
    state.dhcp = Text(Child(ipv4, kSchemaUri, "DHCP")) == "true";
    if (const XmlElement* manual = Child(ipv4, kSchemaUri, "Manual")) {
      state.address = Text(Child(manual, kSchemaUri, "Address"));
      // An unparsable prefix leaves prefixLength unchanged.
      std::sscanf(Text(Child(manual, kSchemaUri, "PrefixLength")).c_str(), "%d", &state.prefixLength);
    }
    // State has already changed whatever RebootNeeded says. FakeConnection moves to the new
    // address only when rebootNeeded is false.
    return std::string("<dev:SetNetworkInterfacesResponse><dev:RebootNeeded>") +
           (rebootNeeded ? "true" : "false") + "</dev:RebootNeeded></dev:SetNetworkInterfacesResponse>";
  }
  if (operation == "SystemReboot") {
    // Reboot changes no state.
    return "<dev:SystemRebootResponse><dev:Message>Rebooting</dev:Message></dev:SystemRebootResponse>";
  }
  status = 400;
  return Fault("ter:ActionNotSupported", "unknown operation");
}

std::string FakeOnvifDevice::Answer(const std::string& request) {
  std::lock_guard<std::mutex> guard(lock_);
  // The body is everything after the first blank line; the head is only read again for HTTP
  // Digest.
  const std::size_t split = request.find("\r\n\r\n");
  const std::string body = split == std::string::npos ? std::string() : request.substr(split + 4);
  XmlElement root;
  std::string error;
  std::string operation;
  Token token = Token::kNone;
  // A body that is not a SOAP envelope leaves operation empty. Unless a test names "" in one of
  // the sets, it then falls through to ActionNotSupported from Payload.
  if (sim::ParseXml(body, root, error) && root.ns == kEnvelopeUri && root.local == "Envelope") {
    const XmlElement* soapBody = root.Child(kEnvelopeUri, "Body");
    if (soapBody != nullptr && !soapBody->children.empty()) operation = soapBody->children.front().local;
    token = CheckToken(root.Child(kEnvelopeUri, "Header"), *this);
  }
  // Every request is recorded before any refusal, so refused calls appear in Calls() too. hasToken
  // is also true for an invalid token.
  calls_.push_back({operation, body, token == Token::kValid, token != Token::kNone});

  // Digest is demanded for every operation except GetSystemDateAndTime, so a client can read the
  // clock before it authenticates. The nonce in the challenge is always digestNonce_.
  if (httpDigest && operation != "GetSystemDateAndTime" && !DigestValid(request, digestNonce_, *this)) {
    return SoapResponse(401, Fault("ter:NotAuthorized", "digest needed"),
                        std::string("WWW-Authenticate: Digest realm=\"") + kDigestRealm + "\", qop=\"auth\", nonce=\"" +
                            digestNonce_ + "\"\r\n");
  }
  // A failing token is refused on any operation, even one outside needAuth, and the refusal is 400
  // NotAuthorized, not 401.
  if (token == Token::kInvalid || (needAuth.count(operation) != 0 && token != Token::kValid)) {
    return SoapResponse(400, Fault("ter:NotAuthorized", "Sender not Authorized"));
  }
  if (unsupported.count(operation) != 0) {
    return SoapResponse(400, Fault("ter:ActionNotSupported", "not here"));
  }
  // A response head followed by a short byte string that the client cannot read as a SOAP answer.
  if (garbled.count(operation) != 0) return "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n\x1f\x8b";
  const auto quiet = silent.find(operation);
  int status = 200;
  if (quiet != silent.end()) {
    // kMovesWithoutAnswer runs Payload only for its state changes and discards the text. Both
    // kinds of silence return empty text, which means no answer.
    if (quiet->second == Silence::kMovesWithoutAnswer) Payload(operation, body, status);
    return {};
  }
  const std::string payload = Payload(operation, body, status);
  return SoapResponse(status, payload);
}

}  // namespace tessaly::onvif::testing
