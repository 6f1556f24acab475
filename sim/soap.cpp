// Envelope reading and writing.
#include "sim/soap.h"

namespace tessaly::sim {

// Resets `out` first, so a failed call leaves no pointers from an earlier parse. `header` and
// `operation` point into `out.root`'s own tree, so they are valid only while `out` lives, and a
// copy of the struct still points into the original tree.
bool ParseSoapRequest(std::string_view text, SoapRequest& out, std::string& error) {
  out = SoapRequest{};
  if (!ParseXml(text, out.root, error)) return false;
  const XmlElement& env = out.root;
  // Either envelope namespace is accepted, but Header and Body are then looked up in that same
  // namespace, so a 1.1 Envelope wrapping a 1.2 Body fails here.
  if (env.local != "Envelope" || (env.ns != ns::kSoapEnv && env.ns != ns::kSoap11Env)) {
    error = "not a SOAP envelope";
    return false;
  }
  out.header = env.Child(env.ns, "Header");
  const XmlElement* body = env.Child(env.ns, "Body");
  if (!body || body->children.empty()) {
    error = "no operation in the SOAP body";
    return false;
  }
  // Only the first element in Body is taken; any later siblings are ignored.
  out.operation = &body->children.front();
  return true;
}

// Both arguments are inserted verbatim, without escaping, so callers must pass well-formed
// fragments that use only the prefixes declared here.
std::string SoapEnvelope(std::string_view headerXml, std::string_view bodyXml) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<s:Envelope xmlns:s=\"" + std::string(ns::kSoapEnv) + "\" xmlns:a=\"" + ns::kAddressing +
      "\" xmlns:d=\"" + ns::kDiscovery + "\" xmlns:dn=\"" + ns::kNetwork + "\" xmlns:tds=\"" + ns::kDevice +
      "\" xmlns:trt=\"" + ns::kMedia + "\" xmlns:tt=\"" + ns::kSchema + "\" xmlns:ter=\"" + ns::kError +
      "\" xmlns:wsse=\"" + ns::kWsse + "\">";
  if (!headerXml.empty()) out += "<s:Header>" + std::string(headerXml) + "</s:Header>";
  out += "<s:Body>" + std::string(bodyXml) + "</s:Body></s:Envelope>\n";
  return out;
}

std::string SoapFault(std::string_view code, std::string_view subcode, std::string_view reason) {
  std::string body = "<s:Fault><s:Code><s:Value>" + std::string(code) + "</s:Value>";
  // `code` and `subcode` go in raw as QNames; only the reason text is escaped.
  if (!subcode.empty()) body += "<s:Subcode><s:Value>" + std::string(subcode) + "</s:Value></s:Subcode>";
  body += "</s:Code><s:Reason><s:Text xml:lang=\"en\">" + XmlEscape(reason) + "</s:Text></s:Reason></s:Fault>";
  return SoapEnvelope("", body);
}

}  // namespace tessaly::sim
