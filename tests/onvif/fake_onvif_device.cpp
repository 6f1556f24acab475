// The scripted ONVIF device of the tests.
#include "tests/onvif/fake_onvif_device.h"

#include <cstdio>

#include "devlibs/onvif/core/digests.h"
#include "devlibs/onvif/core/ipv4.h"
#include "devlibs/onvif/core/onvif_namespaces.h"
#include "devlibs/onvif/core/ws_security.h"
#include "devlibs/onvif/core/xml_document.h"

namespace tessaly::onvif::testing {

namespace {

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

std::int64_t ParseCreated(const std::string& text) {
  int y, mo, d, h, mi, s;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%dZ", &y, &mo, &d, &h, &mi, &s) != 6) return -1;
  return UnixSeconds(y, mo, d, h, mi, s);
}

std::string Md5Hex(const std::string& text) {
  const Md5Digest digest = Md5(text);
  return HexLower(digest.data(), digest.size());
}

// The value of name="value" or name=value in a header.
std::string Param(const std::string& header, const std::string& name) {
  std::size_t at = 0;
  while ((at = header.find(name + "=", at)) != std::string::npos) {
    if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ',') break;
    ++at;
  }
  if (at == std::string::npos) return {};
  at += name.size() + 1;
  if (at < header.size() && header[at] == '"') {
    const std::size_t end = header.find('"', at + 1);
    return header.substr(at + 1, end - at - 1);
  }
  const std::size_t end = header.find_first_of(",\r", at);
  return header.substr(at, end - at);
}

std::string HeaderValue(const std::string& request, const std::string& name) {
  const std::size_t at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 4;
  return request.substr(start, request.find("\r\n", start) - start);
}

std::string Fault(const std::string& subcode, const std::string& reason) {
  return "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>" + subcode +
         "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">" + reason +
         "</env:Text></env:Reason></env:Fault>";
}

}  // namespace

std::string SoapResponse(int status, const std::string& bodyXml, const std::string& extraHeaders) {
  const std::string envelope =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<env:Envelope xmlns:env=\"" + std::string(ns::kSoap12) +
      "\" xmlns:dev=\"" + std::string(ns::kDevice) + "\" xmlns:sch=\"" + std::string(ns::kSchema) +
      "\" xmlns:med=\"" + std::string(ns::kMedia) + "\" xmlns:ter=\"" + std::string(ns::kError) +
      "\">\n  <env:Body>" + bodyXml + "</env:Body>\n</env:Envelope>\n";
  const char* reason = status == 200 ? "OK" : status == 401 ? "Unauthorized" : "Bad Request";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
         std::to_string(envelope.size()) + "\r\n" + extraHeaders + "\r\n" + envelope;
}

FakeOnvifDevice::FakeOnvifDevice()
    : needAuth({"GetUsers", "SetNetworkProtocols", "SetNetworkDefaultGateway", "SetNetworkInterfaces",
                "SystemReboot"}) {}

std::vector<RecordedCall> FakeOnvifDevice::Calls() {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

std::vector<std::string> FakeOnvifDevice::Operations() {
  std::vector<std::string> names;
  for (const RecordedCall& call : Calls()) names.push_back(call.operation);
  return names;
}

bool FakeOnvifDevice::TokenValid(const std::string& body) {
  XmlDocument doc;
  if (doc.Parse(body) != XmlError::kNone) return false;
  const XmlElement token = doc.Root().Descendant(ns::kSecurity, "UsernameToken");
  if (!token) return false;
  const std::string name(token.Child(ns::kSecurity, "Username").TrimmedText());
  const std::string digest(token.Child(ns::kSecurity, "Password").TrimmedText());
  const std::string nonce = Base64Decode(std::string(token.Child(ns::kSecurity, "Nonce").TrimmedText()));
  const std::string created(token.Child(ns::kSecurityUtility, "Created").TrimmedText());
  const std::int64_t when = ParseCreated(created);
  if (when < 0 || when > state.utcSeconds + tokenWindow || when < state.utcSeconds - tokenWindow) return false;
  return name == user && digest == PasswordDigest(nonce, created, password);
}

bool FakeOnvifDevice::DigestValid(const std::string& request) {
  const std::string header = HeaderValue(request, "Authorization");
  if (header.compare(0, 7, "Digest ") != 0 || Param(header, "nonce") != digestNonce_) return false;
  const std::string ha1 = Md5Hex(Param(header, "username") + ":onvif:" + password);
  const std::string ha2 = Md5Hex("POST:" + Param(header, "uri"));
  const std::string expected = Md5Hex(ha1 + ":" + digestNonce_ + ":" + Param(header, "nc") + ":" +
                                      Param(header, "cnonce") + ":auth:" + ha2);
  return Param(header, "username") == user && Param(header, "response") == expected;
}

std::string FakeOnvifDevice::Payload(const std::string& operation, const std::string& body, int& status) {
  status = 200;
  const std::string prefixed = "<sch:PrefixLength>" + std::to_string(state.prefixLength) + "</sch:PrefixLength>";
  if (operation == "GetSystemDateAndTime") {
    const std::string date = FormatUtc(state.utcSeconds);
    return "<dev:GetSystemDateAndTimeResponse><dev:SystemDateAndTime><sch:DateTimeType>Manual</sch:DateTimeType>"
           "<sch:UTCDateTime><sch:Time><sch:Hour>" + date.substr(11, 2) + "</sch:Hour><sch:Minute>" +
           date.substr(14, 2) + "</sch:Minute><sch:Second>" + date.substr(17, 2) +
           "</sch:Second></sch:Time><sch:Date><sch:Year>" + date.substr(0, 4) + "</sch:Year><sch:Month>" +
           date.substr(5, 2) + "</sch:Month><sch:Day>" + date.substr(8, 2) +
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
    return "<dev:GetCapabilitiesResponse><dev:Capabilities><sch:Media><sch:XAddr>http://" + state.address + ":" +
           std::to_string(state.httpPort) + "/onvif/media_service</sch:XAddr></sch:Media><sch:Extension>"
           "<sch:DeviceIO><sch:XAddr>http://x/</sch:XAddr><sch:VideoSources>" + std::to_string(state.videoSources) +
           "</sch:VideoSources></sch:DeviceIO></sch:Extension></dev:Capabilities></dev:GetCapabilitiesResponse>";
  }
  if (operation == "GetVideoSources") {
    std::string sources;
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
  XmlDocument doc;
  doc.Parse(body);
  const XmlElement request = doc.Root().Child(ns::kSoap12, "Body").FirstChild();
  if (operation == "SetNetworkProtocols") {
    int port = 0;
    const std::string text(request.Child(ns::kDevice, "NetworkProtocols").Child(ns::kSchema, "Port").TrimmedText());
    std::sscanf(text.c_str(), "%d", &port);
    state.httpPort = port;
    return "<dev:SetNetworkProtocolsResponse/>";
  }
  if (operation == "SetNetworkDefaultGateway") {
    const std::string gateway(request.Child(ns::kDevice, "IPv4Address").TrimmedText());
    std::uint32_t g = 0;
    std::uint32_t a = 0;
    ParseDotted(gateway, g);
    ParseDotted(state.address, a);
    if (strictGateway && !SameSubnet(g, a, MaskFromPrefix(state.prefixLength))) {
      status = 400;
      return Fault("ter:InvalidArgVal", "gateway outside the subnet");
    }
    state.gateway = gateway;
    return "<dev:SetNetworkDefaultGatewayResponse/>";
  }
  if (operation == "SetNetworkInterfaces") {
    const XmlElement ipv4 = request.Child(ns::kDevice, "NetworkInterface").Child(ns::kSchema, "IPv4");
    state.dhcp = ipv4.Child(ns::kSchema, "DHCP").TrimmedText() == "true";
    const XmlElement manual = ipv4.Child(ns::kSchema, "Manual");
    if (manual) {
      state.address = std::string(manual.Child(ns::kSchema, "Address").TrimmedText());
      std::sscanf(std::string(manual.Child(ns::kSchema, "PrefixLength").TrimmedText()).c_str(), "%d",
                  &state.prefixLength);
    }
    return std::string("<dev:SetNetworkInterfacesResponse><dev:RebootNeeded>") +
           (rebootNeeded ? "true" : "false") + "</dev:RebootNeeded></dev:SetNetworkInterfacesResponse>";
  }
  if (operation == "SystemReboot") {
    return "<dev:SystemRebootResponse><dev:Message>Rebooting</dev:Message></dev:SystemRebootResponse>";
  }
  status = 400;
  return Fault("ter:ActionNotSupported", "unknown operation");
}

std::string FakeOnvifDevice::Answer(const std::string& request) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::size_t split = request.find("\r\n\r\n");
  const std::string body = split == std::string::npos ? std::string() : request.substr(split + 4);
  XmlDocument doc;
  std::string operation;
  if (doc.Parse(body) == XmlError::kNone) {
    operation = std::string(doc.Root().Child(ns::kSoap12, "Body").FirstChild().LocalName());
  }
  const bool authenticated = TokenValid(body);
  calls_.push_back({operation, body, authenticated});

  if (httpDigest && operation != "GetSystemDateAndTime" && !DigestValid(request)) {
    return SoapResponse(401, Fault("ter:NotAuthorized", "digest needed"),
                        "WWW-Authenticate: Digest realm=\"onvif\", qop=\"auth\", nonce=\"" + digestNonce_ + "\"\r\n");
  }
  if (unsupported.count(operation) != 0) {
    return SoapResponse(400, Fault("ter:ActionNotSupported", "not here"));
  }
  if (needAuth.count(operation) != 0 && !authenticated) {
    return SoapResponse(400, Fault("ter:NotAuthorized", "Sender not Authorized"));
  }
  int status = 200;
  const std::string payload = Payload(operation, body, status);
  return SoapResponse(status, payload);
}

}  // namespace tessaly::onvif::testing
