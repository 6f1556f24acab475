// Response templates of the simulated ONVIF services.
#include "sim/onvif_responses.h"

#include <cctype>
#include <ctime>

#include "core/byte_io.h"
#include "sim/onvif_probe.h"
#include "sim/soap.h"
#include "sim/xml_reader.h"

namespace tessaly::sim {

namespace {

// The picture every simulated channel claims to deliver.
constexpr int kVideoWidth = 1920;
// Fixed values for every channel; the encoder configuration and the video source both report them,
// so the two agree.
constexpr int kVideoHeight = 1080;
constexpr int kFrameRate = 25;
// Only reported in GetNetworkInterfaces.
constexpr int kMtu = 1500;

// Does not escape; callers escape free text such as names before passing it in.
std::string Tag(const std::string& name, const std::string& value) { return "<" + name + ">" + value + "</" + name + ">"; }
std::string Bool(bool b) { return b ? "true" : "false"; }

// std::tm counts years from 1900 and months from 0, hence the corrections; unixSeconds 0 gives
// Year 1970, Month 1, Day 1, Hour 0.
std::string DateTime(const std::tm& t) {
  return Tag("tt:Time", Tag("tt:Hour", std::to_string(t.tm_hour)) + Tag("tt:Minute", std::to_string(t.tm_min)) +
                            Tag("tt:Second", std::to_string(t.tm_sec))) +
         Tag("tt:Date", Tag("tt:Year", std::to_string(t.tm_year + 1900)) +
                            Tag("tt:Month", std::to_string(t.tm_mon + 1)) + Tag("tt:Day", std::to_string(t.tm_mday)));
}

// ("Profile", 2) gives "Profile_2". GetVideoSources and GetProfiles build the same tokens, so a
// profile's SourceToken names a source the device lists.
std::string ChannelToken(const char* kind, int channel) { return std::string(kind) + "_" + std::to_string(channel); }

}  // namespace

std::string MediaServiceAddress(const Device& device) {
  return "http://" + DottedText(device.net.ip) + ":" + std::to_string(device.net.httpPort) + "/onvif/media_service";
}

// MacText's output with every ':' removed and "SN" in front; text "00:11:22:33:44:55" gives
// SN001122334455.
std::string DeviceSerial(const Device& device) {
  std::string mac = MacText(device.mac);
  std::string out = "SN";
  for (char c : mac) {
    if (c != ':') out += c;
  }
  return out;
}

// "tds:GetHostname" becomes "<tds:GetHostnameResponse>…</tds:GetHostnameResponse>", or the
// self-closing form when inner is empty.
std::string PlainResponse(const char* prefixedName, const std::string& inner) {
  std::string name = std::string(prefixedName) + "Response";
  return inner.empty() ? "<" + name + "/>" : Tag(name, inner);
}

// Local time is reported as UTC, with TZ "UTC0" and no daylight saving, so UTCDateTime and
// LocalDateTime always carry the same values.
std::string SystemDateAndTimeResponse(std::int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  std::string inner = Tag("tt:DateTimeType", "Manual") + Tag("tt:DaylightSavings", "false") +
                      Tag("tt:TimeZone", Tag("tt:TZ", "UTC0")) + Tag("tt:UTCDateTime", DateTime(utc)) +
                      Tag("tt:LocalDateTime", DateTime(utc));
  return PlainResponse("tds:GetSystemDateAndTime", Tag("tds:SystemDateAndTime", inner));
}

// Free-text fields are escaped; HardwareId is the numeric typeCode written in decimal.
std::string DeviceInformationResponse(const Device& device) {
  return PlainResponse("tds:GetDeviceInformation",
                       Tag("tds:Manufacturer", XmlEscape(device.onvif.manufacturer)) +
                           Tag("tds:Model", XmlEscape(device.onvif.model)) +
                           Tag("tds:FirmwareVersion", XmlEscape(device.firmware)) +
                           Tag("tds:SerialNumber", DeviceSerial(device)) +
                           Tag("tds:HardwareId", std::to_string(device.typeCode)));
}

// The device and media XAddrs come from the device's current address. Every optional feature is
// reported false, except RTP over TCP and over RTSP/TCP.
std::string CapabilitiesResponse(const Device& device) {
  std::string network = Tag("tt:IPFilter", "false") + Tag("tt:ZeroConfiguration", "false") +
                        Tag("tt:IPVersion6", "false") + Tag("tt:DynDNS", "false");
  std::string system = Tag("tt:DiscoveryResolve", "false") + Tag("tt:DiscoveryBye", "false") +
                       Tag("tt:RemoteDiscovery", "false") + Tag("tt:SystemBackup", "false") +
                       Tag("tt:SystemLogging", "false") + Tag("tt:FirmwareUpgrade", "false") +
                       Tag("tt:SupportedVersions", Tag("tt:Major", "2") + Tag("tt:Minor", "0"));
  std::string dev = Tag("tt:XAddr", DeviceServiceAddress(device)) + Tag("tt:Network", network) +
                    Tag("tt:System", system);
  std::string media = Tag("tt:XAddr", MediaServiceAddress(device)) +
                      Tag("tt:StreamingCapabilities", Tag("tt:RTPMulticast", "false") + Tag("tt:RTP_TCP", "true") +
                                                          Tag("tt:RTP_RTSP_TCP", "true"));
  return PlainResponse("tds:GetCapabilities", Tag("tds:Capabilities", Tag("tt:Device", dev) + Tag("tt:Media", media)));
}

std::string ServicesResponse(const Device& device, bool includeCapability) {
  std::string version = Tag("tds:Version", Tag("tt:Major", "2") + Tag("tt:Minor", "0"));
  std::string deviceCaps;
  if (includeCapability) {
    // The outer tds:Capabilities is the Service entry's wrapper and the inner one holds the device
    // service's own capability attributes. HttpDigest follows the quirk, and UsernameToken is
    // always true.
    deviceCaps = Tag("tds:Capabilities",
                     "<tds:Capabilities><tds:Network IPFilter=\"false\" ZeroConfiguration=\"false\" "
                     "IPVersion6=\"false\" DynDNS=\"false\"/><tds:Security UsernameToken=\"true\" HttpDigest=\"" +
                         Bool(device.Has(OnvifQuirk::HttpDigest)) +
                         "\"/><tds:System DiscoveryResolve=\"false\" DiscoveryBye=\"false\" "
                         "RemoteDiscovery=\"false\"/></tds:Capabilities>");
  }
  // Lists the device service and then the media service, both as version 2.0, with capabilities
  // only on the device service.
  return PlainResponse(
      "tds:GetServices",
      Tag("tds:Service", Tag("tds:Namespace", ns::kDevice) + Tag("tds:XAddr", DeviceServiceAddress(device)) +
                             deviceCaps + version) +
          Tag("tds:Service", Tag("tds:Namespace", ns::kMedia) + Tag("tds:XAddr", MediaServiceAddress(device)) + version));
}

std::string NetworkInterfacesResponse(const Device& device) {
  const DeviceNetState& n = device.net;
  // The prefix length comes from MaskPrefixLength applied to the mask.
  std::string address = Tag("tt:Address", DottedText(n.ip)) + Tag("tt:PrefixLength", std::to_string(MaskPrefixLength(n.mask)));
  // The DHCP flag decides whether the address is reported under FromDHCP or Manual, and it is also
  // echoed in tt:DHCP.
  std::string config = (n.dhcp ? Tag("tt:FromDHCP", address) : Tag("tt:Manual", address)) + Tag("tt:DHCP", Bool(n.dhcp));
  // The name is fixed at eth0 and matches the token attribute written below.
  std::string info = Tag("tt:Name", "eth0") + Tag("tt:HwAddress", MacText(device.mac)) + Tag("tt:MTU", std::to_string(kMtu));
  return PlainResponse("tds:GetNetworkInterfaces",
                       "<tds:NetworkInterfaces token=\"eth0\">" + Tag("tt:Enabled", "true") + Tag("tt:Info", info) +
                           Tag("tt:IPv4", Tag("tt:Enabled", "true") + Tag("tt:Config", config)) +
                           "</tds:NetworkInterfaces>");
}

std::string NetworkDefaultGatewayResponse(const Device& device) {
  return PlainResponse("tds:GetNetworkDefaultGateway",
                       Tag("tds:NetworkGateway", Tag("tt:IPv4Address", DottedText(device.net.gateway))));
}

std::string DnsResponse(const Device& device) {
  std::string server = Tag("tt:Type", "IPv4") + Tag("tt:IPv4Address", DottedText(device.net.dns));
  // As with the interface, the DHCP flag decides which element holds the one DNS server.
  std::string info = Tag("tt:FromDHCP", Bool(device.net.dhcp)) +
                     (device.net.dhcp ? Tag("tt:DNSFromDHCP", server) : Tag("tt:DNSManual", server));
  return PlainResponse("tds:GetDNS", Tag("tds:DNSInformation", info));
}

std::string NetworkProtocolsResponse(const Device& device) {
  // Each protocol is reported enabled, on the port the device uses now.
  auto protocol = [](const char* name, std::uint32_t port) {
    return Tag("tds:NetworkProtocols",
               Tag("tt:Name", name) + Tag("tt:Enabled", "true") + Tag("tt:Port", std::to_string(port)));
  };
  return PlainResponse("tds:GetNetworkProtocols",
                       protocol("HTTP", device.net.httpPort) + protocol("RTSP", device.net.rtspPort));
}

std::string HostnameResponse(const Device& device) {
  // A host name: letters, digits and '-' only.
  std::string name;
  // Each byte that is not alphanumeric becomes '-' and letters are lowercased, so "Cam 1 Lobby"
  // gives "cam-1-lobby"; an empty name falls back to "device".
  for (char c : device.name) {
    unsigned char u = static_cast<unsigned char>(c);
    name += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '-';
  }
  if (name.empty()) name = "device";
  return PlainResponse("tds:GetHostname",
                       Tag("tds:HostnameInformation", Tag("tt:FromDHCP", "false") + Tag("tt:Name", name)));
}

std::string ScopesResponse(const Device& device) {
  std::string items;
  // The same five scopes that discovery announces, each marked Fixed and escaped.
  for (const std::string& s : DeviceScopes(device))
    items += Tag("tds:Scopes", Tag("tt:ScopeDef", "Fixed") + Tag("tt:ScopeItem", XmlEscape(s)));
  return PlainResponse("tds:GetScopes", items);
}

std::string VideoSourcesResponse(const Device& device) {
  std::string sources;
  // One source per channel, numbered from 1; a device with no channels gives an empty response.
  for (int c = 1; c <= device.channels; ++c) {
    sources += "<trt:VideoSources token=\"" + ChannelToken("VideoSource", c) + "\">" +
               Tag("tt:Framerate", std::to_string(kFrameRate)) +
               Tag("tt:Resolution", Tag("tt:Width", std::to_string(kVideoWidth)) +
                                        Tag("tt:Height", std::to_string(kVideoHeight))) +
               "</trt:VideoSources>";
  }
  return PlainResponse("trt:GetVideoSources", sources);
}

std::string ProfilesResponse(const Device& device) {
  std::string profiles;
  // Per channel: a fixed profile holding a source configuration tied to VideoSource_c and one
  // H.264 main-stream encoder configuration.
  for (int c = 1; c <= device.channels; ++c) {
    std::string vsc = "<tt:VideoSourceConfiguration token=\"" + ChannelToken("VideoSourceConfig", c) + "\">" +
                      Tag("tt:Name", "Channel " + std::to_string(c)) + Tag("tt:UseCount", "1") +
                      Tag("tt:SourceToken", ChannelToken("VideoSource", c)) + "<tt:Bounds x=\"0\" y=\"0\" width=\"" +
                      std::to_string(kVideoWidth) + "\" height=\"" + std::to_string(kVideoHeight) +
                      "\"/></tt:VideoSourceConfiguration>";
    std::string vec = "<tt:VideoEncoderConfiguration token=\"" + ChannelToken("VideoEncoderConfig", c) + "\">" +
                      Tag("tt:Name", "Main stream " + std::to_string(c)) + Tag("tt:UseCount", "1") +
                      Tag("tt:Encoding", "H264") +
                      Tag("tt:Resolution", Tag("tt:Width", std::to_string(kVideoWidth)) +
                                               Tag("tt:Height", std::to_string(kVideoHeight))) +
                      Tag("tt:Quality", "5") +
                      Tag("tt:RateControl", Tag("tt:FrameRateLimit", std::to_string(kFrameRate)) +
                                                Tag("tt:EncodingInterval", "1") + Tag("tt:BitrateLimit", "4096")) +
                      Tag("tt:SessionTimeout", "PT60S") + "</tt:VideoEncoderConfiguration>";
    profiles += "<trt:Profiles token=\"" + ChannelToken("Profile", c) + "\" fixed=\"true\">" +
                Tag("tt:Name", "Channel " + std::to_string(c)) + vsc + vec + "</trt:Profiles>";
  }
  return PlainResponse("trt:GetProfiles", profiles);
}

}  // namespace tessaly::sim
