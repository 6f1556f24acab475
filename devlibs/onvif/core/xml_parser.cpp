// The parser behind XmlDocument::Parse: one pass over the text that builds
// the element tree and resolves namespaces as it goes. Anything that could
// make a small input cost much (DTDs, entities, depth, counts) is refused.
#include <cstdint>

#include "core/utf8.h"
#include "devlibs/onvif/core/xml_document.h"

namespace tessaly::onvif {

namespace {

// URI that Parse stores as the second namespaces_ entry, ahead of any URI declared in the text.
constexpr std::string_view kXmlPrefixUri = "http://www.w3.org/XML/1998/namespace";

// ASCII letters, '_' and ':' may start a name, and so may any byte of 0x80 or above. A multibyte
// UTF-8 name therefore passes byte by byte without its characters being checked.
bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

// Digits, '-' and '.' may follow the first byte but not start a name: "1a" fails, while "a1" and
// "a-b.c" pass.
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// XML 1.0 section 2.2: the characters a reference may stand for.
bool IsXmlChar(std::uint32_t c) {
  // Surrogates and the two highest code points of the basic plane fall outside, so "&#0;",
  // "&#xD800;" and "&#xFFFE;" are all refused with kEncoding.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// One attribute as read from a start tag. qname points into the input text, and value holds the
// decoded text, which is later moved into the node or into namespaces_.
struct RawAttribute {
  std::string_view qname;
  std::string value;
};

// Splits "p:l" into prefix and local part; false for an empty part or a
// second colon.
bool SplitQName(std::string_view qname, std::string_view& prefix, std::string_view& local) {
  const std::size_t colon = qname.find(':');
  if (colon == std::string_view::npos) {
    prefix = {};
    local = qname;
    return !local.empty();
  }
  // Examples: "s:Body" gives "s" and "Body"; "a" gives an empty prefix; ":a", "a:" and "a:b:c" are
  // refused.
  prefix = qname.substr(0, colon);
  local = qname.substr(colon + 1);
  return !prefix.empty() && !local.empty() && local.find(':') == std::string_view::npos;
}

}  // namespace

// Element, Content and EndTag recurse once per open element, so the depth limit also bounds the
// native stack.
class XmlParser {
 public:
  XmlParser(std::string_view text, XmlDocument& doc) : in_(text), doc_(doc) {}

  // The checks run in order: size, NUL bytes, byte order mark, then prolog, root and trailing
  // material, and finally pos_ must reach the end of the text, so "<a/>x" fails.
  XmlError Run() {
    if (in_.size() > kMaxXmlDocumentBytes) return XmlError::kTooLarge;
    if (in_.find('\0') != std::string_view::npos) return XmlError::kEncoding;
    // UTF-16 byte order marks are refused; a UTF-8 one is skipped and parsing starts after its
    // three bytes.
    if (StartsWith("\xFE\xFF") || StartsWith("\xFF\xFE")) return XmlError::kEncoding;
    if (StartsWith("\xEF\xBB\xBF")) pos_ = 3;

    // Misc returns true at the first byte it does not handle, so the StartsWith check is what
    // makes a root element compulsory: "" or "text" fails here.
    if (!Misc() || !StartsWith("<") || !Element() || !Misc() || pos_ != in_.size()) {
      // A failed parse leaves no partial tree and no namespace entries, not even the two that
      // Parse seeded.
      doc_.nodes_.clear();
      doc_.namespaces_.clear();
      // Many paths return false without calling SetError; those failures are reported as
      // kMalformed.
      return error_ == XmlError::kNone ? XmlError::kMalformed : error_;
    }
    return XmlError::kNone;
  }

 private:

  // Only the first error is kept, so the specific cause survives the plain false returns that
  // unwind the recursion.
  bool SetError(XmlError error) {
    if (error_ == XmlError::kNone) error_ = error;
    return false;
  }

  // Near the end of the text substr yields a shorter view, so the comparison simply fails.
  bool StartsWith(std::string_view s) const { return in_.substr(pos_, s.size()) == s; }

  void SkipSpace() {
    while (pos_ < in_.size() && IsXmlSpace(in_[pos_])) ++pos_;
  }

  // Moves past `end`; false when the text ends first.
  bool SkipPast(std::string_view end) {
    const std::size_t at = in_.find(end, pos_);
    if (at == std::string_view::npos) return false;
    pos_ = at + end.size();
    return true;
  }

  // Comments, processing instructions and white space outside the root. A
  // DOCTYPE is refused outright: without one no entity can be declared.
  bool Misc() {
    // Loops so that white space, comments and PIs may follow one another in any number; an XML
    // declaration is skipped like any other PI.
    for (;;) {
      SkipSpace();
      if (StartsWith("<!--")) {
        pos_ += 4;
        if (!SkipPast("-->")) return false;
      } else if (StartsWith("<?")) {
        pos_ += 2;
        if (!SkipPast("?>")) return false;
      } else if (StartsWith("<!")) {
        // Declaration never returns true, so a "<!" outside a comment ends the parse.
        return Declaration();
      } else {
        return true;
      }
    }
  }

  // "<!" that opens neither a comment nor CDATA: a document type or markup
  // declaration, which this reader never accepts.
  bool Declaration() {
    // These keywords are reported as kDoctype; any other "<!", such as "<!x", is kMalformed.
    for (std::string_view keyword : {"<!DOCTYPE", "<!ENTITY", "<!ELEMENT", "<!ATTLIST", "<!NOTATION"}) {
      if (StartsWith(keyword)) return SetError(XmlError::kDoctype);
    }
    return SetError(XmlError::kMalformed);
  }

  bool Name(std::string_view& name) {
    const std::size_t start = pos_;
    // An invalid name sets no error, so it ends up reported as kMalformed.
    if (pos_ >= in_.size() || !IsNameStart(static_cast<unsigned char>(in_[pos_]))) return false;
    while (pos_ < in_.size() && IsNameChar(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    // The length is checked only after the whole name is scanned, so an over-long name fails after
    // its bytes have been consumed.
    if (pos_ - start > kMaxXmlNameBytes) return false;
    name = in_.substr(start, pos_ - start);
    return true;
  }

  // Decodes one reference starting at '&' into `out`.
  bool Reference(std::string& out) {
    // From '&' to ';' may span at most 12 bytes: "&#x10FFFF;" spans 9. A longer or unterminated
    // reference is kMalformed.
    const std::size_t semicolon = in_.find(';', pos_);
    if (semicolon == std::string_view::npos || semicolon - pos_ > 12) return SetError(XmlError::kMalformed);
    const std::string_view ref = in_.substr(pos_ + 1, semicolon - pos_ - 1);
    pos_ = semicolon + 1;
    if (!ref.empty() && ref[0] == '#') {
      std::uint32_t code = 0;
      // Only a lowercase 'x' marks hex; "&#X41;" fails because 'X' is not a decimal digit.
      const bool hex = ref.size() > 1 && ref[1] == 'x';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) return SetError(XmlError::kMalformed);
      for (char c : digits) {
        int value;
        if (c >= '0' && c <= '9') {
          value = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
          value = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
          value = c - 'A' + 10;
        } else {
          return SetError(XmlError::kMalformed);
        }
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
        // Checking after every digit keeps code at most 0x10FFFF before each multiply, so code *
        // 16 + 15 still fits in 32 bits. "&#99999999;" stops with kEncoding at its seventh digit.
        if (code > 0x10FFFF) return SetError(XmlError::kEncoding);
      }
      if (!IsXmlChar(code)) return SetError(XmlError::kEncoding);
      AppendUtf8(out, code);
      return true;
    }
    // Only these five names resolve; any other is kUnknownEntity, because no DTD can declare more.
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [name, c] : kPredefined) {
      if (ref == name) {
        out.push_back(c);
        return true;
      }
    }
    return SetError(XmlError::kUnknownEntity);
  }

  // Character data up to the next '<', appended to `out` with references
  // resolved and CR LF / CR turned into LF (XML 1.0 section 2.11).
  bool CharData(std::string& out) {
    // Stops with pos_ on '<' or at the end of the text; Content decides which case is an error.
    while (pos_ < in_.size() && in_[pos_] != '<') {
      const char c = in_[pos_];
      if (c == '&') {
        if (!Reference(out)) return false;
        continue;
      }
      // "a\r\nb" and "a\rb" both become "a\nb".
      if (c == '\r') {
        out.push_back('\n');
        ++pos_;
        if (pos_ < in_.size() && in_[pos_] == '\n') ++pos_;
        continue;
      }
      out.push_back(c);
      ++pos_;
    }
    return true;
  }

  bool AttributeValue(std::string& out) {
    // The value must be quoted, and the other quote kind may appear inside it, as in 'say "hi"'.
    if (pos_ >= in_.size() || (in_[pos_] != '"' && in_[pos_] != '\'')) return false;
    const char quote = in_[pos_++];
    while (pos_ < in_.size() && in_[pos_] != quote) {
      const char c = in_[pos_];
      if (c == '<') return false;
      // Characters produced by references skip normalisation: "&#10;" stays a newline, while a
      // literal newline becomes a space.
      if (c == '&') {
        if (!Reference(out)) return false;
        continue;
      }
      // Attribute-value normalisation (XML 1.0 section 3.3.3).
      out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
      ++pos_;
    }
    // Text that ends inside a value fails.
    if (pos_ >= in_.size()) return false;
    ++pos_;
    return true;
  }

  // Reads a start tag after its '<', creates its node and, unless it closes
  // itself, its content and end tag.
  bool Element() {
    ++pos_;
    std::string_view qname;
    if (!Name(qname)) return false;
    // Both limits are checked before the node exists; depth_ is 0 while the root's tag is read.
    if (depth_ >= kMaxXmlDepth) return SetError(XmlError::kTooDeep);
    if (doc_.nodes_.size() >= kMaxXmlElements) return SetError(XmlError::kTooManyElements);

    std::vector<RawAttribute> raw;
    bool empty = false;
    for (;;) {
      const std::size_t before = pos_;
      SkipSpace();
      if (StartsWith("/>")) {
        pos_ += 2;
        empty = true;
        break;
      }
      if (StartsWith(">")) {
        ++pos_;
        break;
      }
      // In `<a x="1"y="2">` nothing is skipped before y, so the tag fails.
      if (pos_ == before) return false;  // attributes need white space before them
      RawAttribute attribute;
      if (!Name(attribute.qname)) return false;
      SkipSpace();
      if (!StartsWith("=")) return false;
      ++pos_;
      SkipSpace();
      if (!AttributeValue(attribute.value)) return false;
      // The count is checked after the value is decoded, so the extra attribute is read in full
      // before kTooManyAttributes.
      if (raw.size() >= kMaxXmlAttributes) return SetError(XmlError::kTooManyAttributes);
      raw.push_back(std::move(attribute));
    }

    // Nodes are stored in document order. Each child is linked through its parent's firstChild and
    // lastChild and its previous sibling's next, so every append takes constant time.
    const int index = static_cast<int>(doc_.nodes_.size());
    doc_.nodes_.emplace_back();
    doc_.nodes_[index].parent = parent_;
    if (parent_ >= 0) {
      // The reference is taken after emplace_back, because that append may move the vector's
      // storage.
      XmlDocument::Node& parent = doc_.nodes_[parent_];
      if (parent.lastChild >= 0) {
        doc_.nodes_[parent.lastChild].next = index;
      } else {
        parent.firstChild = index;
      }
      parent.lastChild = index;
    }
    // Declare runs first so that this tag's own declarations are on the node before Resolve looks
    // prefixes up from it, as in <p:a xmlns:p="u"/>.
    if (!Declare(index, raw) || !Resolve(index, qname, raw)) return false;
    if (empty) return true;

    // parent_ and depth_ are restored after the content whether it succeeds or fails.
    ++depth_;
    const int outer = parent_;
    parent_ = index;
    // Content returns with pos_ at "</", and EndTag then checks that the tag closes this element.
    const bool ok = Content(index) && EndTag(qname);
    parent_ = outer;
    --depth_;
    return ok;
  }

  bool Declare(int index, std::vector<RawAttribute>& raw) {
    for (RawAttribute& attribute : raw) {
      std::string_view prefix;
      // A default declaration may have an empty value (xmlns=""); a prefixed one may not.
      if (attribute.qname == "xmlns") {
        prefix = {};
      } else if (attribute.qname.substr(0, 6) == "xmlns:") {
        prefix = attribute.qname.substr(6);
        // Namespaces in XML 1.0 section 3: a prefix cannot be undeclared,
        // and xmlns cannot be bound.
        if (prefix.empty() || attribute.value.empty() || prefix == "xmlns" || prefix.find(':') != prefix.npos) {
          return false;
        }
      } else {
        continue;
      }
      // Declarations are counted across the whole document, not per element.
      if (++declarations_ > kMaxXmlNamespaceDeclarations) return SetError(XmlError::kTooManyNamespaces);
      // Each declaration adds a new entry even when its URI repeats; the node keeps the prefix and
      // the index of that entry.
      doc_.namespaces_.push_back(std::move(attribute.value));
      doc_.nodes_[index].declarations.push_back(
          {std::string(prefix), static_cast<int>(doc_.namespaces_.size() - 1)});
    }
    return true;
  }

  bool Resolve(int index, std::string_view qname, std::vector<RawAttribute>& raw) {
    std::string_view prefix;
    std::string_view local;
    if (!SplitQName(qname, prefix, local)) return false;
    // An unprefixed element name looks up the empty prefix, so it takes a default namespace where
    // one is bound.
    const int ns = doc_.LookUpPrefix(index, prefix);
    if (ns < 0) return SetError(XmlError::kUnboundPrefix);
    XmlDocument::Node& node = doc_.nodes_[index];
    node.ns = ns;
    node.local = std::string(local);

    for (RawAttribute& attribute : raw) {
      // Declarations were handled by Declare and do not become attributes.
      if (attribute.qname == "xmlns" || attribute.qname.substr(0, 6) == "xmlns:") continue;
      if (!SplitQName(attribute.qname, prefix, local)) return false;
      // Unprefixed attributes stay in no namespace, whatever default is declared.
      int attributeNs = XmlDocument::kNoNamespace;
      if (!prefix.empty()) {
        attributeNs = doc_.LookUpPrefix(index, prefix);
        if (attributeNs < 0) return SetError(XmlError::kUnboundPrefix);
      }
      // Two declarations may bind the same URI: compare the URIs, not indexes.
      for (const XmlDocument::Attribute& seen : node.attributes) {
        // xmlns:a="u" xmlns:b="u" a:x="1" b:x="2" is refused here, and so is x="1" x="2".
        if (seen.local == local && doc_.Namespace(seen.ns) == doc_.Namespace(attributeNs)) return false;
      }
      node.attributes.push_back({attributeNs, std::string(local), std::move(attribute.value)});
    }
    return true;
  }

  // The text between children is joined into the element's single text: "<a>x<b/>y</a>" gives "xy"
  // on a.
  bool Content(int index) {
    for (;;) {
      // nodes_ is indexed afresh on each pass, because Element appends nodes and may move the
      // storage.
      if (!CharData(doc_.nodes_[index].text)) return false;
      if (pos_ >= in_.size()) return false;
      if (StartsWith("</")) return true;
      if (StartsWith("<!--")) {
        pos_ += 4;
        if (!SkipPast("-->")) return false;
      } else if (StartsWith("<![CDATA[")) {
        pos_ += 9;
        const std::size_t end = in_.find("]]>", pos_);
        if (end == std::string_view::npos) return false;
        // CDATA is appended as is, with no reference or line-end processing.
        doc_.nodes_[index].text.append(in_.substr(pos_, end - pos_));
        pos_ = end + 3;
      } else if (StartsWith("<?")) {
        pos_ += 2;
        if (!SkipPast("?>")) return false;
      } else if (StartsWith("<!")) {
        return Declaration();
      } else if (!Element()) {
        return false;
      }
    }
  }

  // The raw qname text is compared, so <p:a> closed by </q:a> fails even when p and q name one
  // URI.
  bool EndTag(std::string_view qname) {
    pos_ += 2;
    std::string_view name;
    if (!Name(name) || name != qname) return false;
    SkipSpace();
    if (!StartsWith(">")) return false;
    ++pos_;
    return true;
  }

  // View of the caller's text; the RawAttribute names point into it while an element is read.
  std::string_view in_;
  XmlDocument& doc_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  // Counts namespace declarations across the whole document.
  std::size_t declarations_ = 0;
  // Index of the element whose content is being read; -1 outside the root.
  int parent_ = -1;
  XmlError error_ = XmlError::kNone;
};

// Any earlier tree is dropped first; a failed parse leaves both nodes_ and namespaces_ empty.
XmlError XmlDocument::Parse(std::string_view text) {
  nodes_.clear();
  // Indexes kNoNamespace and kXmlNamespace.
  namespaces_.assign({std::string(), std::string(kXmlPrefixUri)});
  // The parser is a temporary that lives only for this call.
  return XmlParser(text, *this).Run();
}

}  // namespace tessaly::onvif
