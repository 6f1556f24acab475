// The device-management and media calls this library makes: each gives its
// SOAP action and the inner XML of its Body, with the prefixes that
// BuildSoapEnvelope declares. Values are escaped here.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::onvif {

struct SoapCall {
  std::string action;
  std::string body;
};

SoapCall GetSystemDateAndTimeCall();
SoapCall GetDeviceInformationCall();
SoapCall GetNetworkInterfacesCall();
SoapCall GetNetworkDefaultGatewayCall();
SoapCall GetDnsCall();
SoapCall GetNetworkProtocolsCall();
SoapCall GetCapabilitiesCall();
SoapCall GetUsersCall();
// Media service (ver10).
SoapCall GetVideoSourcesCall();

// HTTP on `port`, enabled. Other protocols are not named, so devices keep them.
SoapCall SetNetworkProtocolsCall(int port);
SoapCall SetNetworkDefaultGatewayCall(std::string_view ipv4Gateway);

// The IPv4 setting of one interface: DHCP, or a manual address with its
// prefix length.
struct Ipv4Setting {
  bool dhcp = false;
  std::string address;
  int prefixLength = 0;
};
SoapCall SetNetworkInterfacesCall(std::string_view interfaceToken, const Ipv4Setting& setting);
SoapCall SystemRebootCall();

}  // namespace tessaly::onvif
