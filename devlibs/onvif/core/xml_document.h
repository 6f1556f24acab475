// A small namespace-aware XML reader for the answers of ONVIF devices. It
// builds a bounded element tree and is matched by namespace URI and local
// name, never by prefix. It refuses any DOCTYPE (so no entity can be
// declared, let alone expanded) and every named entity except the five XML
// predefines, and bounds size, depth and counts so a hostile answer costs
// little.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::onvif {

// Bounds on one document.
constexpr std::size_t kMaxXmlDocumentBytes = 1024 * 1024;
constexpr std::size_t kMaxXmlDepth = 48;
constexpr std::size_t kMaxXmlElements = 16384;
constexpr std::size_t kMaxXmlAttributes = 64;  // per element, namespace declarations included
constexpr std::size_t kMaxXmlNamespaceDeclarations = 256;  // whole document
constexpr std::size_t kMaxXmlNameBytes = 256;

enum class XmlError {
  kNone = 0,
  kTooLarge,
  kTooDeep,
  kTooManyElements,
  kTooManyAttributes,
  kTooManyNamespaces,
  kDoctype,        // a DOCTYPE, or an ENTITY declaration anywhere
  kUnknownEntity,  // a named entity other than lt, gt, amp, quot, apos
  kUnboundPrefix,
  kEncoding,       // a UTF-16 document, a NUL byte, or a character reference to no XML character
  kMalformed,
};

class XmlDocument;

// A handle to one element of a parsed document; valid while the document
// lives. A default handle is "no element": every query on it yields nothing.
class XmlElement {
 public:
  XmlElement() = default;

  explicit operator bool() const { return doc_ != nullptr; }
  bool Is(std::string_view ns, std::string_view local) const;
  std::string_view NamespaceUri() const;
  std::string_view LocalName() const;
  // The character data directly inside this element (CDATA included),
  // references resolved, line ends normalised to LF.
  std::string_view Text() const;
  // Text() without leading and trailing XML white space.
  std::string_view TrimmedText() const;

  XmlElement FirstChild() const;
  XmlElement NextSibling() const;
  // The first child element with this name.
  XmlElement Child(std::string_view ns, std::string_view local) const;
  std::vector<XmlElement> Children(std::string_view ns, std::string_view local) const;
  // The first element with this name anywhere below this one, depth first.
  XmlElement Descendant(std::string_view ns, std::string_view local) const;

  // The value of an attribute; an unprefixed attribute has no namespace.
  bool Attribute(std::string_view ns, std::string_view local, std::string& value) const;

  // Resolves a QName written in text content ("ter:NotAuthorized", or a
  // bare name in the default namespace) against the declarations in scope
  // here. False when its prefix is not declared.
  bool ResolveQName(std::string_view qname, std::string& ns, std::string& local) const;

 private:
  friend class XmlDocument;
  XmlElement(const XmlDocument* doc, int index) : doc_(doc), index_(index) {}
  const XmlDocument* doc_ = nullptr;
  int index_ = -1;
};

class XmlDocument {
 public:
  // Parses `text` (UTF-8, or ASCII-compatible) into this document, replacing
  // what it held. On any error the document is left empty.
  XmlError Parse(std::string_view text);
  XmlElement Root() const { return nodes_.empty() ? XmlElement() : XmlElement(this, 0); }

 private:
  friend class XmlElement;
  friend class XmlParser;

  // Namespace URIs are stored once per declaration in namespaces_ and named
  // by their index everywhere else, so a long URI in scope of many elements
  // costs its length once, not once per element: memory and time stay linear
  // in the document.
  static constexpr int kNoNamespace = 0;
  static constexpr int kXmlNamespace = 1;
  struct Attribute {
    int ns = kNoNamespace;
    std::string local;
    std::string value;
  };
  struct Declaration {
    std::string prefix;  // "" = default namespace
    int ns = kNoNamespace;
  };
  struct Node {
    int ns = kNoNamespace;
    std::string local;
    std::string text;
    std::vector<Attribute> attributes;
    std::vector<Declaration> declarations;
    int parent = -1;
    int firstChild = -1;
    int lastChild = -1;
    int next = -1;
  };
  std::string_view Namespace(int index) const { return namespaces_[static_cast<std::size_t>(index)]; }
  // The URI index bound to `prefix` at `node`; -1 when none is.
  int LookUpPrefix(int node, std::string_view prefix) const;

  std::vector<Node> nodes_;
  std::vector<std::string> namespaces_;
};

// XML white space: space, tab, CR, LF.
bool IsXmlSpace(char c);
std::string_view TrimXml(std::string_view text);
// Splits a white-space separated list (XAddrs, Scopes, Types).
std::vector<std::string_view> SplitXmlList(std::string_view text);
// Escapes &, <, >, " and ' for text or attribute content.
std::string EscapeXml(std::string_view text);

}  // namespace tessaly::onvif
