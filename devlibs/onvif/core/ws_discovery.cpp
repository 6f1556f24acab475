// Probe text and ProbeMatches / Hello reading.
#include "devlibs/onvif/core/ws_discovery.h"

#include "devlibs/onvif/core/onvif_namespaces.h"
#include "devlibs/onvif/core/xml_document.h"

namespace tessaly::onvif {

namespace {

constexpr std::string_view kProbeAction = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe";
constexpr std::string_view kDiscoveryTo = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
constexpr std::string_view kAnonymous = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";

// Elements of either addressing or discovery version.
XmlElement ChildOf(XmlElement parent, std::string_view ns1, std::string_view ns2, std::string_view local) {
  // Tries the first namespace, then the second. An empty parent yields an empty handle from both,
  // so chained lookups need no checks.
  XmlElement found = parent.Child(ns1, local);
  return found ? found : parent.Child(ns2, local);
}

std::vector<std::string> ListItems(XmlElement element) {
  std::vector<std::string> items;
  // Items past kMaxListItems are dropped silently, so one list costs at most 64 strings.
  for (std::string_view item : SplitXmlList(element.Text())) {
    if (items.size() >= kMaxListItems) break;
    items.emplace_back(item);
  }
  return items;
}

DiscoveredService ReadService(XmlElement match, std::string_view relatesTo) {
  DiscoveredService service;
  // A missing EndpointReference or Address leaves endpoint empty rather than refusing the match.
  const XmlElement reference = ChildOf(match, ns::kAddressing, ns::kAddressing2005, "EndpointReference");
  service.endpoint = std::string(ChildOf(reference, ns::kAddressing, ns::kAddressing2005, "Address").TrimmedText());
  const XmlElement types = ChildOf(match, ns::kDiscovery, ns::kDiscovery2009, "Types");
  for (std::string_view qname : SplitXmlList(types.Text())) {
    if (service.types.size() >= kMaxListItems) break;
    // Only the local name is kept: devices are classified by it, and some
    // send a prefix they never declared.
    const std::size_t colon = qname.rfind(':');
    // A Types value of "dn:NetworkVideoTransmitter" is kept as "NetworkVideoTransmitter"; a name
    // without a colon is kept whole.
    service.types.emplace_back(colon == std::string_view::npos ? qname : qname.substr(colon + 1));
  }
  service.scopes = ListItems(ChildOf(match, ns::kDiscovery, ns::kDiscovery2009, "Scopes"));
  service.xaddrs = ListItems(ChildOf(match, ns::kDiscovery, ns::kDiscovery2009, "XAddrs"));
  // relatesTo comes from the answer's header and is copied into every service read from that
  // answer.
  service.relatesTo = std::string(relatesTo);
  return service;
}

}  // namespace

std::string MessageIdFromRandom(const std::uint8_t (&random)[16]) {
  std::uint8_t bytes[16];
  // The bytes are copied so the version and variant bits can be set without touching the caller's
  // array.
  for (int i = 0; i < 16; ++i) bytes[i] = random[i];
  // RFC 4122 section 4.4: version 4, variant 10x.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "uuid:";
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping of 32 hex digits, so the
    // result is 5 + 36 = 41 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    // High nibble first, in lower case: byte 0x4A gives "4a".
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

std::string BuildProbe(ProbeType type, std::string_view messageId) {
  // The type picks both the namespace declared (dn or tds) and the Types value, so the prefix
  // written in Types is always declared.
  const bool transmitter = type == ProbeType::kNetworkVideoTransmitter;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  text += "<s:Envelope xmlns:s=\"";
  text += ns::kSoap12;
  text += "\" xmlns:a=\"";
  text += ns::kAddressing;
  text += "\" xmlns:d=\"";
  text += ns::kDiscovery;
  text += transmitter ? "\" xmlns:dn=\"" : "\" xmlns:tds=\"";
  text += transmitter ? ns::kNetwork : ns::kDevice;
  text += "\"><s:Header><a:Action s:mustUnderstand=\"1\">";
  text += kProbeAction;
  text += "</a:Action><a:MessageID>";
  // messageId is inserted unescaped, so it must be XML-safe text such as MessageIdFromRandom
  // gives.
  text += messageId;
  text += "</a:MessageID><a:ReplyTo><a:Address>";
  text += kAnonymous;
  text += "</a:Address></a:ReplyTo><a:To s:mustUnderstand=\"1\">";
  text += kDiscoveryTo;
  text += "</a:To></s:Header><s:Body><d:Probe><d:Types>";
  text += transmitter ? "dn:NetworkVideoTransmitter" : "tds:Device";
  text += "</d:Types></d:Probe></s:Body></s:Envelope>";
  return text;
}

bool ParseDiscoveryAnswer(std::string_view datagram, std::vector<DiscoveredService>& services) {
  // Oversized datagrams are refused before any parsing.
  if (datagram.size() > kMaxDiscoveryDatagramBytes) return false;
  XmlDocument doc;
  if (doc.Parse(datagram) != XmlError::kNone) return false;
  const XmlElement root = doc.Root();
  XmlElement header;
  XmlElement body;
  // Either SOAP version is accepted. A missing Header gives an empty handle and therefore an empty
  // relatesTo.
  if (root.Is(ns::kSoap12, "Envelope")) {
    header = root.Child(ns::kSoap12, "Header");
    body = root.Child(ns::kSoap12, "Body");
  } else if (root.Is(ns::kSoap11, "Envelope")) {
    header = root.Child(ns::kSoap11, "Header");
    body = root.Child(ns::kSoap11, "Body");
  } else {
    return false;
  }
  const std::string relatesTo(ChildOf(header, ns::kAddressing, ns::kAddressing2005, "RelatesTo").TrimmedText());

  // ProbeMatches is taken before Hello when a body holds both. A ProbeMatches with no ProbeMatch
  // still returns true and adds nothing.
  if (XmlElement matches = ChildOf(body, ns::kDiscovery, ns::kDiscovery2009, "ProbeMatches")) {
    std::size_t read = 0;
    // At most kMaxMatchesPerAnswer matches are read. Children that are not ProbeMatch are skipped
    // and do not count toward that limit.
    for (XmlElement match = matches.FirstChild(); match && read < kMaxMatchesPerAnswer; match = match.NextSibling()) {
      if (!match.Is(ns::kDiscovery, "ProbeMatch") && !match.Is(ns::kDiscovery2009, "ProbeMatch")) continue;
      // Services are appended, so one vector can gather the answers of many datagrams.
      services.push_back(ReadService(match, relatesTo));
      ++read;
    }
    return true;
  }
  if (XmlElement hello = ChildOf(body, ns::kDiscovery, ns::kDiscovery2009, "Hello")) {
    services.push_back(ReadService(hello, relatesTo));
    return true;
  }
  // Any other body is not a discovery answer, and services stays untouched.
  return false;
}

}  // namespace tessaly::onvif
