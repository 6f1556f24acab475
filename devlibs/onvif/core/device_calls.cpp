// Request bodies of the device calls, one line each.
#include "devlibs/onvif/core/device_calls.h"

#include "devlibs/onvif/core/xml_document.h"

namespace tessaly::onvif {

namespace {

// Action prefixes: each call's SOAP action is one of these followed by the element name.
constexpr std::string_view kDeviceActions = "http://www.onvif.org/ver10/device/wsdl/";
constexpr std::string_view kMediaActions = "http://www.onvif.org/ver10/media/wsdl/";

// A call without arguments: <prefix:Name/>.
SoapCall Simple(std::string_view actions, std::string_view prefix, std::string_view name) {
  // Example: Simple(kDeviceActions, "tds", "GetDNS") gives the device action prefix followed by
  // GetDNS, with the body "<tds:GetDNS/>".
  return {std::string(actions) + std::string(name), "<" + std::string(prefix) + ":" + std::string(name) + "/>"};
}

}  // namespace

SoapCall GetSystemDateAndTimeCall() { return Simple(kDeviceActions, "tds", "GetSystemDateAndTime"); }
SoapCall GetDeviceInformationCall() { return Simple(kDeviceActions, "tds", "GetDeviceInformation"); }
SoapCall GetNetworkInterfacesCall() { return Simple(kDeviceActions, "tds", "GetNetworkInterfaces"); }
SoapCall GetNetworkDefaultGatewayCall() { return Simple(kDeviceActions, "tds", "GetNetworkDefaultGateway"); }
SoapCall GetDnsCall() { return Simple(kDeviceActions, "tds", "GetDNS"); }
SoapCall GetNetworkProtocolsCall() { return Simple(kDeviceActions, "tds", "GetNetworkProtocols"); }
SoapCall GetUsersCall() { return Simple(kDeviceActions, "tds", "GetUsers"); }
// The only call here that goes to the media service, with the trt prefix and the media action
// prefix.
SoapCall GetVideoSourcesCall() { return Simple(kMediaActions, "trt", "GetVideoSources"); }
SoapCall SystemRebootCall() { return Simple(kDeviceActions, "tds", "SystemReboot"); }

SoapCall GetCapabilitiesCall() {
  // Asks for every capability category, so that the Media XAddr and the DeviceIO extension are
  // both included in the answer.
  return {std::string(kDeviceActions) + "GetCapabilities",
          "<tds:GetCapabilities><tds:Category>All</tds:Category></tds:GetCapabilities>"};
}

// Always sets the HTTP protocol to enabled on the single given port; the port is written as
// decimal without any range check.
SoapCall SetNetworkProtocolsCall(int port) {
  return {std::string(kDeviceActions) + "SetNetworkProtocols",
          "<tds:SetNetworkProtocols><tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled>"
          "<tt:Port>" + std::to_string(port) + "</tt:Port></tds:NetworkProtocols></tds:SetNetworkProtocols>"};
}

// The gateway text is escaped, so a stray "<" or "&" cannot break the XML body.
SoapCall SetNetworkDefaultGatewayCall(std::string_view ipv4Gateway) {
  return {std::string(kDeviceActions) + "SetNetworkDefaultGateway",
          "<tds:SetNetworkDefaultGateway><tds:IPv4Address>" + EscapeXml(ipv4Gateway) +
              "</tds:IPv4Address></tds:SetNetworkDefaultGateway>"};
}

SoapCall SetNetworkInterfacesCall(std::string_view interfaceToken, const Ipv4Setting& setting) {
  // Element order of tt:NetworkInterfaceSetConfiguration and
  // tt:IPv4NetworkInterfaceSetConfiguration: Enabled, Manual, DHCP.
  std::string body = "<tds:SetNetworkInterfaces><tds:InterfaceToken>" + EscapeXml(interfaceToken) +
                     "</tds:InterfaceToken><tds:NetworkInterface><tt:Enabled>true</tt:Enabled>"
                     "<tt:IPv4><tt:Enabled>true</tt:Enabled>";
  // The Manual block is written only for a static setting, and the prefix length is copied as
  // given.
  if (!setting.dhcp) {
    body += "<tt:Manual><tt:Address>" + EscapeXml(setting.address) + "</tt:Address><tt:PrefixLength>" +
            std::to_string(setting.prefixLength) + "</tt:PrefixLength></tt:Manual>";
  }
  // DHCP is written after Manual to keep the schema's element order; DHCP false goes with a static
  // address.
  body += setting.dhcp ? "<tt:DHCP>true</tt:DHCP>" : "<tt:DHCP>false</tt:DHCP>";
  body += "</tt:IPv4></tds:NetworkInterface></tds:SetNetworkInterfaces>";
  // The action name matches the body's root element.
  return {std::string(kDeviceActions) + "SetNetworkInterfaces", body};
}

}  // namespace tessaly::onvif
