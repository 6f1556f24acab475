// Reading the answers of the device calls. Each reader takes the payload of
// a SoapMessage, checks it is the expected response element, and fills what
// the answer holds; a missing element leaves its field empty (or at its
// "unknown" value) rather than failing the whole answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devlibs/onvif/core/xml_document.h"

namespace tessaly::onvif {

// Elements read from one repeated list.
constexpr std::size_t kMaxAnswerItems = 64;

// tds:GetSystemDateAndTimeResponse: the device's UTC clock as seconds since
// 1970. False when the answer has no complete, plausible UTC date and time.
bool ReadSystemDateAndTime(XmlElement payload, std::int64_t& utcSeconds);

struct DeviceInformation {
  std::string manufacturer;
  std::string model;
  std::string firmwareVersion;
  std::string serialNumber;
  std::string hardwareId;
};
bool ReadDeviceInformation(XmlElement payload, DeviceInformation& info);

struct NetworkInterfaceInfo {
  std::string token;
  bool enabled = true;
  std::string hwAddress;  // as sent, e.g. "00:11:22:33:44:55"
  bool ipv4Enabled = false;
  bool dhcp = false;
  std::string manualAddress;  // first manual address
  int manualPrefix = -1;
  std::string dhcpAddress;    // address obtained from DHCP
  int dhcpPrefix = -1;
  std::string linkLocalAddress;
  int linkLocalPrefix = -1;
};
bool ReadNetworkInterfaces(XmlElement payload, std::vector<NetworkInterfaceInfo>& interfaces);

// The interface a device is reached on: the one whose MAC (12 hex digits,
// when given) matches, else the one holding `ip`, else the first enabled
// IPv4 interface, else the first; null for an empty list.
const NetworkInterfaceInfo* PickInterface(const std::vector<NetworkInterfaceInfo>& interfaces, std::string_view ip,
                                          std::string_view mac);

// The prefix length of the IPv4 address the interface uses now: DHCP's when
// DHCP is on, else the manual one (either, when only that one is known); -1
// when none is known.
int PresentPrefixLength(const NetworkInterfaceInfo& info);

// First IPv4 default gateway; empty when none is set.
bool ReadDefaultGateway(XmlElement payload, std::string& gateway);
// First IPv4 DNS server in use: from DHCP when the device says so, else the
// manual one (either, when only one is given).
bool ReadDns(XmlElement payload, std::string& dns);

struct NetworkProtocolInfo {
  std::string name;  // "HTTP", "HTTPS", "RTSP"
  bool enabled = false;
  std::vector<int> ports;
};
bool ReadNetworkProtocols(XmlElement payload, std::vector<NetworkProtocolInfo>& protocols);

struct CapabilitiesInfo {
  std::string mediaXAddr;
  int videoSources = -1;  // from the DeviceIO capabilities; -1 when not given
};
bool ReadCapabilities(XmlElement payload, CapabilitiesInfo& caps);

// trt:GetVideoSourcesResponse: the number of video sources.
bool ReadVideoSourceCount(XmlElement payload, int& count);
// tds:GetUsersResponse (only its presence matters).
bool ReadUsers(XmlElement payload);
// tds:SetNetworkInterfacesResponse: whether the device needs a reboot to
// apply the change. A response without the flag counts as "no".
bool ReadRebootNeeded(XmlElement payload, bool& rebootNeeded);
// Any response element of the device service with this local name, for the
// calls whose answer carries nothing to read.
bool IsDeviceResponse(XmlElement payload, std::string_view localName);

// xs:boolean: "true"/"1" and "false"/"0", white space trimmed.
bool ReadBoolean(std::string_view text, bool& value);
// A non-negative decimal of at most 9 digits.
bool ReadSmallInt(std::string_view text, int& value);

}  // namespace tessaly::onvif
