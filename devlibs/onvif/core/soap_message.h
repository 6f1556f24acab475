// SOAP envelopes: the request envelope every device call is wrapped in, and
// the reading of an answer into its body payload or its fault. Answers in
// SOAP 1.2 (what ONVIF uses) and SOAP 1.1 (what some devices still send for
// faults) are both read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devlibs/onvif/core/xml_document.h"

namespace tessaly::onvif {

// A SOAP 1.2 envelope on one line. `header` and `body` are the inner XML of
// Header and Body; they may use the prefixes s (envelope), tds (device
// service), trt (media service) and tt (ONVIF schema), declared on the
// envelope. An empty header leaves the Header element out.
std::string BuildSoapEnvelope(std::string_view header, std::string_view body);

struct QualifiedName {
  std::string ns;
  std::string local;
};

struct SoapFault {
  QualifiedName code;                  // env:Sender, env:Receiver, ...
  std::vector<QualifiedName> subcodes; // outermost first: ter:NotAuthorized, ...
  std::string reason;                  // the first Reason/Text, trimmed
};

enum class SoapStatus {
  kOk,       // an envelope with a Body whose first child is no Fault
  kFault,    // an envelope whose Body holds a Fault
  kNotSoap,  // not XML, refused XML, or XML that is no SOAP envelope
};

class SoapMessage {
 public:
  // Reads an answer; the payload and fault are found from the document on
  // every call, so a SoapMessage may be moved freely.
  SoapStatus Parse(std::string_view text);

  SoapStatus status() const { return status_; }
  XmlError xmlError() const { return xmlError_; }
  const SoapFault& fault() const { return fault_; }
  // The first element inside Body (the operation's response), or none.
  XmlElement Payload() const;

 private:
  XmlElement Body() const;
  XmlDocument doc_;
  SoapStatus status_ = SoapStatus::kNotSoap;
  XmlError xmlError_ = XmlError::kNone;
  SoapFault fault_;
};

// True for the faults devices give for missing or wrong credentials:
// ter:NotAuthorized anywhere in the code chain, or a WS-Security failure code.
bool IsAuthenticationFault(const SoapFault& fault);
// True for ter:ActionNotSupported or a SOAP "operation not known" answer.
bool IsUnsupportedFault(const SoapFault& fault);

}  // namespace tessaly::onvif
