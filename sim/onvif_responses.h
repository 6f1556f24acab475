// Bodies of the ONVIF device and media service responses, written by hand
// from the device model (prefixes tds, trt and tt as SoapEnvelope declares
// them). Each returns the element that goes inside s:Body.
#pragma once

#include <cstdint>
#include <string>

#include "sim/device.h"

namespace tessaly::sim {

// "http://<ip>:<port>/onvif/media_service".
std::string MediaServiceAddress(const Device& device);

// `unixSeconds` is the time to report (UTC).
std::string SystemDateAndTimeResponse(std::int64_t unixSeconds);
std::string DeviceInformationResponse(const Device& device);
std::string CapabilitiesResponse(const Device& device);
std::string ServicesResponse(const Device& device, bool includeCapability);
std::string NetworkInterfacesResponse(const Device& device);
std::string NetworkDefaultGatewayResponse(const Device& device);
std::string DnsResponse(const Device& device);
std::string NetworkProtocolsResponse(const Device& device);
std::string HostnameResponse(const Device& device);
std::string ScopesResponse(const Device& device);
std::string VideoSourcesResponse(const Device& device);
std::string ProfilesResponse(const Device& device);
// An empty "<tds:NameResponse/>", or one holding `inner`.
std::string PlainResponse(const char* prefixedName, const std::string& inner = "");

// The serial number the web interface and ONVIF report: from the MAC.
std::string DeviceSerial(const Device& device);

}  // namespace tessaly::sim
