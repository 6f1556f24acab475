// SOAP envelope text and answer reading.
#include "devlibs/onvif/core/soap_message.h"

#include "devlibs/onvif/core/onvif_namespaces.h"

namespace tessaly::onvif {

// All four prefixes are declared on the root element, so header and body fragments can use them
// without declaring their own.
std::string BuildSoapEnvelope(std::string_view header, std::string_view body) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  text += "<s:Envelope xmlns:s=\"";
  text += ns::kSoap12;
  text += "\" xmlns:tds=\"";
  text += ns::kDevice;
  text += "\" xmlns:trt=\"";
  text += ns::kMedia;
  text += "\" xmlns:tt=\"";
  text += ns::kSchema;
  text += "\">";
  // Header is written only when there is header text; otherwise the envelope holds Body alone.
  if (!header.empty()) {
    text += "<s:Header>";
    text += header;
    text += "</s:Header>";
  }
  text += "<s:Body>";
  text += body;
  text += "</s:Body></s:Envelope>";
  return text;
}

namespace {

// Reads an element's text as a QName. When the prefix is declared in scope, ns and local are both
// filled. Otherwise ns stays empty and only the part after the last colon is kept, so
// "ter:NotAuthorized" with ter undeclared still gives local "NotAuthorized".
QualifiedName ResolvedValue(XmlElement element) {
  QualifiedName name;
  if (!element.ResolveQName(element.TrimmedText(), name.ns, name.local)) {
    // An undeclared prefix still tells its local name.
    const std::string_view text = element.TrimmedText();
    const std::size_t colon = text.rfind(':');
    name.local = std::string(colon == std::string_view::npos ? text : text.substr(colon + 1));
  }
  return name;
}

void ReadSoap12Fault(XmlElement fault, SoapFault& out) {
  XmlElement code = fault.Child(ns::kSoap12, "Code");
  // A missing Code or Value yields an empty handle whose text is empty, so the code becomes an
  // empty name rather than an error.
  out.code = ResolvedValue(code.Child(ns::kSoap12, "Value"));
  // Subcodes nest; a hostile depth is already bounded by the reader.
  for (XmlElement sub = code.Child(ns::kSoap12, "Subcode"); sub; sub = sub.Child(ns::kSoap12, "Subcode")) {
    // Each Subcode lies inside the previous one, so stepping down one Child at a time appends them
    // outermost first.
    out.subcodes.push_back(ResolvedValue(sub.Child(ns::kSoap12, "Value")));
  }
  // Only the first Reason/Text is taken, whatever its language.
  out.reason = std::string(fault.Child(ns::kSoap12, "Reason").Child(ns::kSoap12, "Text").TrimmedText());
}

// SOAP 1.1 faults have unqualified children.
void ReadSoap11Fault(XmlElement fault, SoapFault& out) {
  // SOAP 1.1 has no subcodes, so subcodes stays empty for these faults.
  out.code = ResolvedValue(fault.Child("", "faultcode"));
  out.reason = std::string(fault.Child("", "faultstring").TrimmedText());
}

// True when the top code or any subcode satisfies match. The lambdas below capture nothing, so
// they convert to this plain function pointer.
bool AnyCode(const SoapFault& fault, bool (*match)(const QualifiedName&)) {
  if (match(fault.code)) return true;
  for (const QualifiedName& sub : fault.subcodes) {
    if (match(sub)) return true;
  }
  return false;
}

}  // namespace

// Accepts an envelope of either SOAP version and returns its Body. The handle is empty when the
// root is anything else or has no Body.
XmlElement SoapMessage::Body() const {
  const XmlElement root = doc_.Root();
  if (root.Is(ns::kSoap12, "Envelope")) return root.Child(ns::kSoap12, "Body");
  if (root.Is(ns::kSoap11, "Envelope")) return root.Child(ns::kSoap11, "Body");
  return {};
}

XmlElement SoapMessage::Payload() const { return Body().FirstChild(); }

SoapStatus SoapMessage::Parse(std::string_view text) {
  // Fault and status are reset first, so a reused message never keeps an earlier answer's fault.
  fault_ = SoapFault();
  status_ = SoapStatus::kNotSoap;
  xmlError_ = doc_.Parse(text);
  // Well-formed XML without a SOAP Body stays kNotSoap, while xmlError_ then reads kNone.
  if (xmlError_ != XmlError::kNone || !Body()) return status_;
  const XmlElement payload = Payload();
  // The Fault's namespace is tested independently of the envelope's, so either fault form is read
  // inside either envelope.
  if (payload.Is(ns::kSoap12, "Fault")) {
    ReadSoap12Fault(payload, fault_);
    status_ = SoapStatus::kFault;
  } else if (payload.Is(ns::kSoap11, "Fault")) {
    ReadSoap11Fault(payload, fault_);
    status_ = SoapStatus::kFault;
  } else {
    status_ = SoapStatus::kOk;
  }
  return status_;
}

bool IsAuthenticationFault(const SoapFault& fault) {
  return AnyCode(fault, [](const QualifiedName& name) {
    // NotAuthorized is matched by local name in any namespace, so it is found even when
    // ResolvedValue could not resolve its prefix.
    if (name.local == "NotAuthorized") return true;
    // Other names count only in the WS-Security namespace. An unresolved prefix leaves ns empty,
    // so those names fail here.
    if (name.ns != ns::kSecurity) return false;
    // WS-Security 1.0 section 12: the fault codes of a refused token.
    return name.local == "FailedAuthentication" || name.local == "InvalidSecurityToken" ||
           name.local == "InvalidSecurity" || name.local == "FailedCheck";
  });
}

bool IsUnsupportedFault(const SoapFault& fault) {
  return AnyCode(fault, [](const QualifiedName& name) {
    // Matched by local name alone, in any namespace.
    return name.local == "ActionNotSupported" || name.local == "ActionNotSupportedFault";
  });
}

}  // namespace tessaly::onvif
