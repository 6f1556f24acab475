// A small, tolerant XML reader for the SOAP the simulated ONVIF devices
// receive: elements with their namespace URI and local name, attributes and
// text. Refuses DOCTYPE and entity declarations outright (no entity
// expansion of any kind) and bounds depth, element count and attributes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::sim {

constexpr std::size_t kMaxXmlDepth = 32;
constexpr std::size_t kMaxXmlElements = 4096;
constexpr std::size_t kMaxXmlAttributes = 32;

struct XmlElement {
  std::string ns;      // namespace URI; "" when none is declared for the prefix
  std::string local;   // local name
  std::string prefix;  // as written
  std::vector<std::pair<std::string, std::string>> attributes;  // qualified name as written, value decoded
  std::string text;    // character data directly inside, in order
  std::vector<XmlElement> children;
  // Namespace declarations in scope here (prefix, URI; "" is the default),
  // to resolve QName values such as "dn:NetworkVideoTransmitter".
  std::vector<std::pair<std::string, std::string>> scope;

  // First child with this local name in namespace `ns`, or nullptr.
  const XmlElement* Child(std::string_view ns, std::string_view local) const;
  // First child with this local name in any namespace, or nullptr.
  const XmlElement* ChildAnyNs(std::string_view local) const;
  // The attribute whose name (without prefix) is `local`, or nullptr.
  const std::string* Attribute(std::string_view local) const;
  // The URI bound to `prefix` here, or "" when none is.
  std::string Resolve(std::string_view prefix) const;
  // The text with surrounding white space removed.
  std::string TrimmedText() const;
};

// Parses a whole document into `root`. False with `error` for anything not
// well-formed enough to read, for DOCTYPE or ENTITY, and past the bounds.
bool ParseXml(std::string_view text, XmlElement& root, std::string& error);

// Text made safe for element content and attribute values.
std::string XmlEscape(std::string_view text);

}  // namespace tessaly::sim
