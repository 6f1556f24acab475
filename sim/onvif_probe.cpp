// Probe in, ProbeMatch out.
#include "sim/onvif_probe.h"

#include <cstdio>

#include "core/byte_io.h"
#include "sim/soap.h"
#include "sim/xml_reader.h"

namespace tessaly::sim {

namespace {

// Root shared by all five scopes DeviceScopes builds.
constexpr char kScopeRoot[] = "onvif://www.onvif.org/";

// Splits on space, tab, CR and LF; runs of whitespace give no empty words, so " a  b\n" gives
// {"a", "b"}.
std::vector<std::string> SplitSpace(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

// Scope segments are URL-encoded: anything but unreserved characters.
std::string ScopeSegment(const std::string& text) {
  // Percent-encodes each byte outside A–Z, a–z, 0–9 and "-_.~" as %XX, so "Cam 1" becomes
  // "Cam%201"; buf fits the three characters plus the terminator.
  std::string out;
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// RFC 3986 prefix match on whole segments (the WS-Discovery default rule).
bool ScopeMatches(const std::string& asked, const std::string& offered) {
  // An empty asked scope matches anything. One trailing '/' is dropped, so ".../type/" and
  // ".../type" both match ".../type/video_encoder", while ".../typ" fails because the next offered
  // character is not '/'.
  if (asked.empty()) return true;
  std::string a = asked.back() == '/' ? asked.substr(0, asked.size() - 1) : asked;
  if (offered.compare(0, a.size(), a) != 0) return false;
  return offered.size() == a.size() || offered[a.size()] == '/';
}

}  // namespace

bool ParseProbe(std::string_view datagram, ProbeRequest& out, std::string& error) {
  // Reset first, so a failed parse never leaves fields from an earlier probe.
  out = ProbeRequest{};
  // Taken from the raw datagram before parsing, because the XML tree does not keep the whitespace
  // between elements.
  out.hasLineBreak = datagram.find_first_of("\r\n") != std::string_view::npos;
  XmlElement root;
  if (!ParseXml(datagram, root, error)) return false;
  if (root.local != "Envelope" || root.ns != ns::kSoapEnv) {
    error = "not a SOAP 1.2 envelope";
    return false;
  }
  const XmlElement* header = root.Child(ns::kSoapEnv, "Header");
  const XmlElement* body = root.Child(ns::kSoapEnv, "Body");
  const XmlElement* probe = body ? body->Child(ns::kDiscovery, "Probe") : nullptr;
  if (!probe) {
    error = "no Probe";
    return false;
  }
  // Header and MessageID are optional; without them messageId stays empty and BuildProbeMatch
  // leaves out RelatesTo.
  const XmlElement* id = header ? header->Child(ns::kAddressing, "MessageID") : nullptr;
  if (id) out.messageId = id->TrimmedText();
  if (const XmlElement* types = probe->Child(ns::kDiscovery, "Types")) {
    // Each QName's prefix is resolved against the declarations in scope at Types; an unprefixed
    // name asks for the default namespace. The pair keeps the namespace URI, not the prefix, so
    // matching does not depend on the prefixes the prober chose.
    for (const std::string& qname : SplitSpace(types->text)) {
      std::size_t colon = qname.find(':');
      std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
      std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
      out.types.emplace_back(types->Resolve(prefix), local);
    }
  }
  if (const XmlElement* scopes = probe->Child(ns::kDiscovery, "Scopes")) out.scopes = SplitSpace(scopes->text);
  return true;
}

// With both quirks set, the list is empty.
std::vector<QualifiedName> DeviceTypes(const Device& device) {
  std::vector<QualifiedName> out;
  if (!device.Has(OnvifQuirk::DeviceOnly)) out.emplace_back(ns::kNetwork, "NetworkVideoTransmitter");
  if (!device.Has(OnvifQuirk::NvtOnly)) out.emplace_back(ns::kDevice, "Device");
  return out;
}

std::vector<std::string> DeviceScopes(const Device& device) {
  // Chosen by substring: a typeText holding "NVR" or "DVR", such as "Hybrid DVR 8ch", gives
  // Network_Video_Recorder; anything else gives video_encoder.
  std::string type = device.typeText.find("NVR") != std::string::npos ||
                             device.typeText.find("DVR") != std::string::npos
                         ? "Network_Video_Recorder"
                         : "video_encoder";
  return {
      std::string(kScopeRoot) + "Profile/Streaming",
      std::string(kScopeRoot) + "type/" + type,
      std::string(kScopeRoot) + "name/" + ScopeSegment(device.name),
      std::string(kScopeRoot) + "hardware/" + ScopeSegment(device.onvif.model),
      std::string(kScopeRoot) + "location/" + ScopeSegment(device.segment),
  };
}

// A configured uuid wins. Otherwise the id is built from the device index's low 16 bits and the
// MAC, so it stays the same across runs while both stay the same. Index 3 and MAC bytes 00 11 22
// 33 44 55 give "...-0003-4000-8000-001122334455".
std::string DeviceEndpoint(const Device& device) {
  if (!device.onvif.uuid.empty()) return "urn:uuid:" + device.onvif.uuid;
  char buf[64];
  const auto& m = device.mac;
  std::snprintf(buf, sizeof buf, "urn:uuid:5453696d-%04x-4000-8000-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned>(device.index & 0xFFFF), m[0], m[1], m[2], m[3], m[4], m[5]);
  return buf;
}

// Checks run cheapest first: the line-break quirk, then the picky-device rule, then types, then
// scopes. An asked type or scope that nothing offered covers refuses the whole probe. For example,
// a DeviceOnly device asked for NetworkVideoTransmitter offers only Device and does not answer.
bool DeviceMatchesProbe(const Device& device, const ProbeRequest& probe) {
  if (device.Has(OnvifQuirk::NoLineBreaks) && probe.hasLineBreak) return false;
  std::vector<QualifiedName> offered = DeviceTypes(device);
  // A picky device answers only probes that name its one type.
  if ((device.Has(OnvifQuirk::NvtOnly) || device.Has(OnvifQuirk::DeviceOnly)) && probe.types.empty()) return false;
  for (const QualifiedName& asked : probe.types) {
    bool found = false;
    for (const QualifiedName& t : offered) {
      // A type whose prefix the probe never declared matches by local name.
      found |= t.second == asked.second && (asked.first.empty() || t.first == asked.first);
    }
    if (!found) return false;
  }
  std::vector<std::string> scopes = DeviceScopes(device);
  // Every asked scope must be a segment prefix of at least one announced scope.
  for (const std::string& asked : probe.scopes) {
    bool found = false;
    for (const std::string& s : scopes) found |= ScopeMatches(asked, s);
    if (!found) return false;
  }
  return true;
}

std::string DeviceServiceAddress(const Device& device) {
  // Read when called, so it reflects the device's address and port at that moment.
  return "http://" + DottedText(device.net.ip) + ":" + std::to_string(device.net.httpPort) + "/onvif/device_service";
}

std::string BuildProbeMatch(const Device& device, const ProbeRequest& probe, const std::string& messageId) {
  std::string types;
  for (const QualifiedName& t : DeviceTypes(device)) {
    if (!types.empty()) types += ' ';
    // Any namespace other than kNetwork is written with the tds prefix; both prefixes rely on the
    // declarations SoapEnvelope adds.
    types += (t.first == ns::kNetwork ? "dn:" : "tds:") + t.second;
  }
  std::string scopes;
  for (const std::string& s : DeviceScopes(device)) {
    if (!scopes.empty()) scopes += ' ';
    scopes += s;
  }
  // RelatesTo ties the reply to the probe's MessageID and is left out when the probe had none.
  std::string header =
      "<a:MessageID>" + XmlEscape(messageId) + "</a:MessageID>" +
      (probe.messageId.empty() ? "" : "<a:RelatesTo>" + XmlEscape(probe.messageId) + "</a:RelatesTo>") +
      "<a:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:To>"
      "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action>";
  // Scopes are escaped because they can hold '&' and '<' encoded as %XX only in their segments;
  // the endpoint and address are written unescaped.
  std::string body = "<d:ProbeMatches><d:ProbeMatch><a:EndpointReference><a:Address>" + DeviceEndpoint(device) +
                     "</a:Address></a:EndpointReference><d:Types>" + types + "</d:Types><d:Scopes>" +
                     XmlEscape(scopes) + "</d:Scopes><d:XAddrs>" + DeviceServiceAddress(device) +
                     "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch></d:ProbeMatches>";
  return SoapEnvelope(header, body);
}

}  // namespace tessaly::sim
