// Namespace URIs of the ONVIF, SOAP, WS-Addressing, WS-Discovery and
// WS-Security vocabularies this library speaks. Elements are matched by
// these URIs and their local names; prefixes mean nothing.
#pragma once

#include <string_view>

namespace tessaly::onvif::ns {

constexpr std::string_view kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kAddressing = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr std::string_view kAddressing2005 = "http://www.w3.org/2005/08/addressing";
constexpr std::string_view kDiscovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
constexpr std::string_view kDiscovery2009 = "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01";
constexpr std::string_view kDevice = "http://www.onvif.org/ver10/device/wsdl";
constexpr std::string_view kNetwork = "http://www.onvif.org/ver10/network/wsdl";
constexpr std::string_view kSchema = "http://www.onvif.org/ver10/schema";
constexpr std::string_view kMedia = "http://www.onvif.org/ver10/media/wsdl";
constexpr std::string_view kError = "http://www.onvif.org/ver10/error";
constexpr std::string_view kSecurity =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr std::string_view kSecurityUtility =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";

}  // namespace tessaly::onvif::ns
