// Element access of XmlDocument, and the small text helpers that go with it.
#include "devlibs/onvif/core/xml_document.h"

namespace tessaly::onvif {

bool XmlElement::Is(std::string_view ns, std::string_view local) const {
  // An empty handle matches nothing. ns is compared as the full URI, never as a prefix.
  return doc_ != nullptr && NamespaceUri() == ns && LocalName() == local;
}

// Each accessor tests doc_ first, so an empty handle returns empty text instead of indexing
// nodes_.
std::string_view XmlElement::NamespaceUri() const { return doc_ ? doc_->Namespace(doc_->nodes_[index_].ns) : ""; }

std::string_view XmlElement::LocalName() const { return doc_ ? std::string_view(doc_->nodes_[index_].local) : ""; }

std::string_view XmlElement::Text() const { return doc_ ? std::string_view(doc_->nodes_[index_].text) : ""; }

std::string_view XmlElement::TrimmedText() const { return TrimXml(Text()); }

// Links are node indices, with -1 meaning none. The returned handle shares this element's document
// pointer.
XmlElement XmlElement::FirstChild() const {
  if (!doc_ || doc_->nodes_[index_].firstChild < 0) return {};
  return XmlElement(doc_, doc_->nodes_[index_].firstChild);
}

XmlElement XmlElement::NextSibling() const {
  if (!doc_ || doc_->nodes_[index_].next < 0) return {};
  return XmlElement(doc_, doc_->nodes_[index_].next);
}

XmlElement XmlElement::Child(std::string_view ns, std::string_view local) const {
  // Scans direct children only and returns the first match in document order.
  for (XmlElement child = FirstChild(); child; child = child.NextSibling()) {
    if (child.Is(ns, local)) return child;
  }
  return {};
}

std::vector<XmlElement> XmlElement::Children(std::string_view ns, std::string_view local) const {
  std::vector<XmlElement> found;
  for (XmlElement child = FirstChild(); child; child = child.NextSibling()) {
    if (child.Is(ns, local)) found.push_back(child);
  }
  return found;
}

XmlElement XmlElement::Descendant(std::string_view ns, std::string_view local) const {
  if (!doc_) return {};
  // Nodes are stored in document order and a subtree is contiguous, so the
  // subtree of this element ends where its next sibling (or an ancestor's)
  // begins.
  const std::size_t count = doc_->nodes_.size();
  // With no following sibling on the element or any ancestor, the subtree runs to the end of
  // nodes_.
  std::size_t end = count;
  // With nodes 0 root, 1 a, 2 a's child and 3 b, element a has next 3, so only index 2 is scanned.
  for (int at = index_; at >= 0; at = doc_->nodes_[at].parent) {
    if (doc_->nodes_[at].next >= 0) {
      end = static_cast<std::size_t>(doc_->nodes_[at].next);
      break;
    }
  }
  // Starts after index_, so the element itself is never returned.
  for (std::size_t i = static_cast<std::size_t>(index_) + 1; i < end; ++i) {
    const XmlElement candidate(doc_, static_cast<int>(i));
    if (candidate.Is(ns, local)) return candidate;
  }
  return {};
}

bool XmlElement::Attribute(std::string_view ns, std::string_view local, std::string& value) const {
  if (!doc_) return false;
  for (const XmlDocument::Attribute& attribute : doc_->nodes_[index_].attributes) {
    // Attributes are matched by local name and namespace URI; no prefix is kept on them.
    if (attribute.local == local && doc_->Namespace(attribute.ns) == ns) {
      value = attribute.value;
      return true;
    }
  }
  // value is left as it was when nothing matches.
  return false;
}

bool XmlElement::ResolveQName(std::string_view qname, std::string& ns, std::string& local) const {
  if (!doc_) return false;
  // The text is trimmed first, so content with surrounding white space still resolves.
  qname = TrimXml(qname);
  // Splits at the first colon: "a:b:c" gives prefix "a" and name "b:c".
  const std::size_t colon = qname.find(':');
  const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
  const std::string_view name = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
  // Empty text, or text ending in a colon, has no name and is refused.
  if (name.empty()) return false;
  // A bare name takes the default namespace in scope at this element.
  const int bound = doc_->LookUpPrefix(index_, prefix);
  if (bound < 0) return false;
  // ns and local are written only on success.
  ns = std::string(doc_->Namespace(bound));
  local = std::string(name);
  return true;
}

int XmlDocument::LookUpPrefix(int node, std::string_view prefix) const {
  // The xml prefix is bound without any declaration.
  if (prefix == "xml") return kXmlNamespace;
  // Walks from the node up through its parents, so the nearest declaration wins and an inner
  // redeclaration shadows an outer one.
  for (int at = node; at >= 0; at = nodes_[static_cast<std::size_t>(at)].parent) {
    for (const Declaration& declaration : nodes_[static_cast<std::size_t>(at)].declarations) {
      if (declaration.prefix == prefix) return declaration.ns;
    }
  }
  // An undeclared empty prefix means no namespace; an undeclared named prefix is unbound.
  return prefix.empty() ? kNoNamespace : -1;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimXml(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Runs of white space separate items, and leading or trailing space yields no empty item: " a  b "
// gives "a" and "b". The views point into text, so text must outlive them.
std::vector<std::string_view> SplitXmlList(std::string_view text) {
  std::vector<std::string_view> items;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsXmlSpace(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !IsXmlSpace(text[pos])) ++pos;
    if (pos > start) items.push_back(text.substr(start, pos - start));
  }
  return items;
}

// Each of the five characters becomes its predefined entity, so the output fits inside elements
// and quoted attributes. Other bytes, UTF-8 included, pass unchanged.
std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace tessaly::onvif
