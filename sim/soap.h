// SOAP 1.2 envelopes for the simulated ONVIF devices: finding the header and
// the operation in a request, and writing responses and faults. Responses
// are text templates written by hand.
#pragma once

#include <string>
#include <string_view>

#include "sim/xml_reader.h"

namespace tessaly::sim {

namespace ns {
constexpr char kSoapEnv[] = "http://www.w3.org/2003/05/soap-envelope";
constexpr char kSoap11Env[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr char kAddressing[] = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr char kDiscovery[] = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
constexpr char kDevice[] = "http://www.onvif.org/ver10/device/wsdl";
constexpr char kMedia[] = "http://www.onvif.org/ver10/media/wsdl";
constexpr char kNetwork[] = "http://www.onvif.org/ver10/network/wsdl";
constexpr char kSchema[] = "http://www.onvif.org/ver10/schema";
constexpr char kError[] = "http://www.onvif.org/ver10/error";
constexpr char kWsse[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr char kWsu[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
}  // namespace ns

// A request taken apart: the whole tree, its Header (may be null) and the
// first element inside Body (the operation).
struct SoapRequest {
  XmlElement root;
  const XmlElement* header = nullptr;
  const XmlElement* operation = nullptr;
};

// False with `error` unless `text` is an Envelope (SOAP 1.2, or 1.1 taken
// as well) with a Body holding an element.
bool ParseSoapRequest(std::string_view text, SoapRequest& out, std::string& error);

// An Envelope declaring the prefixes the templates use (s, a, d, dn, tds,
// trt, tt, ter, wsse) around `headerXml` (may be empty) and `bodyXml`.
std::string SoapEnvelope(std::string_view headerXml, std::string_view bodyXml);

// A SOAP 1.2 fault: `code` "s:Sender" or "s:Receiver", `subcode` a QName
// such as "ter:NotAuthorized", and the reason text.
std::string SoapFault(std::string_view code, std::string_view subcode, std::string_view reason);

}  // namespace tessaly::sim
