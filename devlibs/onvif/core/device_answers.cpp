// Readers of the device call answers.
#include "devlibs/onvif/core/device_answers.h"

#include "devlibs/onvif/core/device_facts.h"
#include "devlibs/onvif/core/onvif_namespaces.h"
#include "devlibs/onvif/core/ws_security.h"

namespace tessaly::onvif {

namespace {

// Returns an owned copy of the trimmed text of the named child in the schema namespace, so the
// result stays valid after the parsed document goes away.
std::string SchemaText(XmlElement parent, std::string_view local) {
  return std::string(parent.Child(ns::kSchema, local).TrimmedText());
}

// Falls back on any text ReadSmallInt rejects. For example "-5", "abc", "12 3" or a ten-digit
// number all give `fallback`, and so does a missing child whose text does not read as a number.
int SchemaInt(XmlElement parent, std::string_view local, int fallback) {
  int value = 0;
  return ReadSmallInt(parent.Child(ns::kSchema, local).Text(), value) ? value : fallback;
}

// Same scheme as SchemaInt: anything other than true, 1, false or 0 (after trimming) yields
// `fallback`.
bool SchemaBool(XmlElement parent, std::string_view local, bool fallback) {
  bool value = false;
  return ReadBoolean(parent.Child(ns::kSchema, local).Text(), value) ? value : fallback;
}

// tt:PrefixedIPv4Address: Address and PrefixLength.
void ReadPrefixed(XmlElement element, std::string& address, int& prefix) {
  // An absent element leaves both outputs untouched, so the caller's defaults (empty address,
  // prefix -1) remain.
  if (!element) return;
  address = SchemaText(element, "Address");
  // Gives -1 when the length is missing or not a plain number. PresentPrefixLength then treats it
  // as unknown because it lies outside 1..32.
  prefix = SchemaInt(element, "PrefixLength", -1);
}

}  // namespace

// On failure `value` is not written. ReadRebootNeeded relies on this to keep its preset false.
bool ReadBoolean(std::string_view text, bool& value) {
  text = TrimXml(text);
  if (text == "true" || text == "1") {
    value = true;
    return true;
  }
  if (text == "false" || text == "0") {
    value = false;
    return true;
  }
  return false;
}

bool ReadSmallInt(std::string_view text, int& value) {
  text = TrimXml(text);
  // The nine-digit cap keeps the result at most 999999999, which fits in a 32-bit int, so the loop
  // cannot overflow. Empty text, signs and ten-digit input are rejected.
  if (text.empty() || text.size() > 9) return false;
  int result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // For example, "042" becomes 0, then 4, then 42. Leading zeros are accepted.
    result = result * 10 + (c - '0');
  }
  value = result;
  return true;
}

bool IsDeviceResponse(XmlElement payload, std::string_view localName) { return payload.Is(ns::kDevice, localName); }

bool ReadSystemDateAndTime(XmlElement payload, std::int64_t& utcSeconds) {
  if (!payload.Is(ns::kDevice, "GetSystemDateAndTimeResponse")) return false;
  const XmlElement utc = payload.Child(ns::kDevice, "SystemDateAndTime").Child(ns::kSchema, "UTCDateTime");
  const XmlElement date = utc.Child(ns::kSchema, "Date");
  const XmlElement time = utc.Child(ns::kSchema, "Time");
  // A missing or unreadable part becomes -1, which the range check below rejects, so an incomplete
  // date fails the whole answer.
  const int year = SchemaInt(date, "Year", -1);
  const int month = SchemaInt(date, "Month", -1);
  const int day = SchemaInt(date, "Day", -1);
  const int hour = SchemaInt(time, "Hour", -1);
  const int minute = SchemaInt(time, "Minute", -1);
  const int second = SchemaInt(time, "Second", -1);
  // The day is checked only against 1..31, not against the month's length. A second of 60 is let
  // through.
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60) {
    return false;
  }
  // `utcSeconds` is written only after every part has passed the range check; on failure it keeps
  // its old value.
  utcSeconds = UnixSeconds(year, month, day, hour, minute, second);
  return true;
}

bool ReadDeviceInformation(XmlElement payload, DeviceInformation& info) {
  if (!payload.Is(ns::kDevice, "GetDeviceInformationResponse")) return false;
  // Each field is overwritten, even when the device leaves it out. These children are in the
  // device namespace, not the schema one.
  info.manufacturer = std::string(payload.Child(ns::kDevice, "Manufacturer").TrimmedText());
  info.model = std::string(payload.Child(ns::kDevice, "Model").TrimmedText());
  info.firmwareVersion = std::string(payload.Child(ns::kDevice, "FirmwareVersion").TrimmedText());
  info.serialNumber = std::string(payload.Child(ns::kDevice, "SerialNumber").TrimmedText());
  info.hardwareId = std::string(payload.Child(ns::kDevice, "HardwareId").TrimmedText());
  return true;
}

bool ReadNetworkInterfaces(XmlElement payload, std::vector<NetworkInterfaceInfo>& interfaces) {
  if (!payload.Is(ns::kDevice, "GetNetworkInterfacesResponse")) return false;
  for (XmlElement element : payload.Children(ns::kDevice, "NetworkInterfaces")) {
    // The cap counts entries already in the vector: results are appended and nothing is cleared,
    // so a non-empty vector passed in lowers how many new interfaces are read.
    if (interfaces.size() >= kMaxAnswerItems) break;
    NetworkInterfaceInfo info;
    // The token is a plain attribute with no namespace.
    element.Attribute("", "token", info.token);
    // An interface that does not state Enabled counts as enabled.
    info.enabled = SchemaBool(element, "Enabled", true);
    info.hwAddress = SchemaText(element.Child(ns::kSchema, "Info"), "HwAddress");
    const XmlElement ipv4 = element.Child(ns::kSchema, "IPv4");
    if (ipv4) {
      info.ipv4Enabled = SchemaBool(ipv4, "Enabled", true);
      const XmlElement config = ipv4.Child(ns::kSchema, "Config");
      info.dhcp = SchemaBool(config, "DHCP", false);
      // Each of the three address forms is read from its own child, and any that is absent keeps
      // its default.
      ReadPrefixed(config.Child(ns::kSchema, "Manual"), info.manualAddress, info.manualPrefix);
      ReadPrefixed(config.Child(ns::kSchema, "FromDHCP"), info.dhcpAddress, info.dhcpPrefix);
      ReadPrefixed(config.Child(ns::kSchema, "LinkLocal"), info.linkLocalAddress, info.linkLocalPrefix);
    }
    interfaces.push_back(std::move(info));
  }
  return true;
}

const NetworkInterfaceInfo* PickInterface(const std::vector<NetworkInterfaceInfo>& interfaces, std::string_view ip,
                                          std::string_view mac) {
  for (const NetworkInterfaceInfo& info : interfaces) {
    // Matching runs in three full passes, so a MAC match anywhere in the list beats an IP match
    // earlier in it. The returned pointer points into `interfaces` and is invalid once that vector
    // changes.
    if (!mac.empty() && MacText(info.hwAddress) == mac) return &info;
  }
  for (const NetworkInterfaceInfo& info : interfaces) {
    // The IP is compared as exact text against the manual, DHCP and link-local addresses.
    if (!ip.empty() && (info.manualAddress == ip || info.dhcpAddress == ip || info.linkLocalAddress == ip)) {
      return &info;
    }
  }
  for (const NetworkInterfaceInfo& info : interfaces) {
    if (info.enabled && info.ipv4Enabled) return &info;
  }
  return interfaces.empty() ? nullptr : &interfaces.front();
}

int PresentPrefixLength(const NetworkInterfaceInfo& info) {
  // Example: with dhcp true, dhcpPrefix -1 and manualPrefix 24, `preferred` is -1, so 24 is used.
  // With both at -1 the result is -1.
  const int preferred = info.dhcp ? info.dhcpPrefix : info.manualPrefix;
  const int other = info.dhcp ? info.manualPrefix : info.dhcpPrefix;
  const int prefix = preferred >= 1 && preferred <= 32 ? preferred : other;
  return prefix >= 1 && prefix <= 32 ? prefix : -1;
}

bool ReadDefaultGateway(XmlElement payload, std::string& gateway) {
  if (!payload.Is(ns::kDevice, "GetNetworkDefaultGatewayResponse")) return false;
  // Only the first IPv4Address child of the gateway element is read.
  gateway = SchemaText(payload.Child(ns::kDevice, "NetworkGateway"), "IPv4Address");
  return true;
}

bool ReadDns(XmlElement payload, std::string& dns) {
  if (!payload.Is(ns::kDevice, "GetDNSResponse")) return false;
  const XmlElement info = payload.Child(ns::kDevice, "DNSInformation");
  const std::string fromDhcp = SchemaText(info.Child(ns::kSchema, "DNSFromDHCP"), "IPv4Address");
  const std::string manual = SchemaText(info.Child(ns::kSchema, "DNSManual"), "IPv4Address");
  const bool useDhcp = SchemaBool(info, "FromDHCP", false);
  dns = (useDhcp && !fromDhcp.empty()) || manual.empty() ? fromDhcp : manual;
  return true;
}

bool ReadNetworkProtocols(XmlElement payload, std::vector<NetworkProtocolInfo>& protocols) {
  if (!payload.Is(ns::kDevice, "GetNetworkProtocolsResponse")) return false;
  for (XmlElement element : payload.Children(ns::kDevice, "NetworkProtocols")) {
    if (protocols.size() >= kMaxAnswerItems) break;
    NetworkProtocolInfo info;
    info.name = SchemaText(element, "Name");
    info.enabled = SchemaBool(element, "Enabled", false);
    for (XmlElement port : element.Children(ns::kSchema, "Port")) {
      int value = 0;
      // Unreadable ports and ports outside 1..65535 are dropped without failing the answer. Each
      // protocol keeps at most kMaxAnswerItems ports.
      if (info.ports.size() < kMaxAnswerItems && ReadSmallInt(port.Text(), value) && value >= 1 && value <= 65535) {
        info.ports.push_back(value);
      }
    }
    protocols.push_back(std::move(info));
  }
  return true;
}

bool ReadCapabilities(XmlElement payload, CapabilitiesInfo& caps) {
  if (!payload.Is(ns::kDevice, "GetCapabilitiesResponse")) return false;
  const XmlElement capabilities = payload.Child(ns::kDevice, "Capabilities");
  caps.mediaXAddr = SchemaText(capabilities.Child(ns::kSchema, "Media"), "XAddr");
  // DeviceIO sits in the capabilities' Extension (ONVIF 2.x schema).
  const XmlElement io = capabilities.Child(ns::kSchema, "Extension").Child(ns::kSchema, "DeviceIO");
  // Stays -1 unless the Extension/DeviceIO path gives a readable count.
  caps.videoSources = SchemaInt(io, "VideoSources", -1);
  return true;
}

bool ReadVideoSourceCount(XmlElement payload, int& count) {
  if (!payload.Is(ns::kMedia, "GetVideoSourcesResponse")) return false;
  // Counts every VideoSources child in the media namespace; unlike the lists above, no
  // kMaxAnswerItems cap applies.
  count = static_cast<int>(payload.Children(ns::kMedia, "VideoSources").size());
  return true;
}

bool ReadUsers(XmlElement payload) { return payload.Is(ns::kDevice, "GetUsersResponse"); }

bool ReadRebootNeeded(XmlElement payload, bool& rebootNeeded) {
  if (!payload.Is(ns::kDevice, "SetNetworkInterfacesResponse")) return false;
  // Preset to false so that a missing or unreadable flag reads as no reboot needed, since
  // ReadBoolean leaves the value alone on failure.
  rebootNeeded = false;
  ReadBoolean(payload.Child(ns::kDevice, "RebootNeeded").Text(), rebootNeeded);
  return true;
}

}  // namespace tessaly::onvif
