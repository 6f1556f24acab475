// Recursive descent over the document text. Namespace prefixes are resolved
// while elements open, so every element carries its URI.
#include "sim/xml_reader.h"

#include <cstdint>

namespace tessaly::sim {

namespace {

// The four XML white-space characters.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameChar(char c) {
  // Any character that is not a delimiter counts as a name character, including ':'. Names are
  // therefore not checked against XML's rules, and a prefix stays inside the name.
  return !IsSpace(c) && c != '/' && c != '>' && c != '<' && c != '=' && c != '"' && c != '\'' && c != '&';
}

// cp 0xE9 gives 0xC3 0xA9. Decode keeps cp at or below 0x10FFFF, so four bytes always suffice.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  bool Document(XmlElement& root, std::string& error) {
    // A UTF-8 byte-order mark is skipped. The root is then parsed at depth 1 with an empty
    // namespace scope, between prolog and epilogue Misc.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    if (!Misc() || !Expect('<') || !Element(root, {}, 1) || !Misc()) {
      error = error_.empty() ? "malformed XML" : error_;
      return false;
    }
    if (pos_ != s_.size()) {
      error = "content after the root element";
      return false;
    }
    return true;
  }

 private:
  bool Fail(const char* what) {
    // Only the first message is kept, so failures that unwind through outer calls don't hide the
    // inner cause.
    if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(pos_);
    return false;
  }
  // substr clamps at the end of the text, so a test near the end simply returns false.
  bool StartsWith(std::string_view t) const { return s_.substr(pos_, t.size()) == t; }
  void SkipSpace() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
  }
  bool Expect(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return Fail("unexpected character");
  }
  bool SkipPast(std::string_view end) {
    // On success pos_ sits just past the terminator.
    std::size_t at = s_.find(end, pos_);
    if (at == std::string_view::npos) return Fail("unterminated construct");
    pos_ = at + end.size();
    return true;
  }

  // Comments, processing instructions and white space outside the root.
  bool Misc() {
    for (;;) {
      SkipSpace();
      if (StartsWith("<?")) {
        if (!SkipPast("?>")) return false;
      } else if (StartsWith("<!--")) {
        if (!SkipPast("-->")) return false;
      } else if (StartsWith("<!")) {
        // Refusing every "<!" form besides comments means no DTD can define entities.
        return Fail("DOCTYPE and declarations are refused");
      } else {
        return true;
      }
    }
  }

  // May return an empty string; each caller checks for that.
  std::string Name() {
    std::size_t start = pos_;
    while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  // Decodes the five predefined entities and character references; any
  // other reference is an error (there is no DTD to define one).
  bool Decode(std::string_view raw, std::string& out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out += raw[i];
        continue;
      }
      std::size_t semi = raw.find(';', i);
      // The ';' must lie within 12 bytes of '&', which bounds the work per reference; "&#x1F600;"
      // fits.
      if (semi == std::string_view::npos || semi - i > 12) return Fail("bad reference");
      std::string_view ref = raw.substr(i + 1, semi - i - 1);
      if (ref == "lt") out += '<';
      else if (ref == "gt") out += '>';
      else if (ref == "amp") out += '&';
      else if (ref == "quot") out += '"';
      else if (ref == "apos") out += '\'';
      else if (ref.size() > 1 && ref[0] == '#') {
        std::uint32_t cp = 0;
        // Only a lowercase 'x' marks hex, so in "&#X41;" the 'X' is read as a bad digit.
        bool hex = ref[1] == 'x';
        std::string_view digits = ref.substr(hex ? 2 : 1);
        if (digits.empty()) return Fail("bad character reference");
        for (char c : digits) {
          int v = (c >= '0' && c <= '9') ? c - '0'
                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : -1;
          if (v < 0) return Fail("bad character reference");
          cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
          // Checked after each digit, so cp never exceeds 0x10FFFF * 16 + 15 and can't overflow.
          // For example, "&#233;" becomes 233 and then two UTF-8 bytes.
          if (cp > 0x10FFFF) return Fail("bad character reference");
        }
        AppendUtf8(out, cp);
      } else {
        return Fail("unknown entity");
      }
      // The loop's ++i then steps past the ';'.
      i = semi;
    }
    return true;
  }

  bool Attributes(XmlElement& e, std::vector<std::pair<std::string, std::string>>& decls) {
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) return Fail("unterminated tag");
      // '>' or '/' is left unconsumed for Element to handle.
      if (s_[pos_] == '>' || s_[pos_] == '/') return true;
      std::string name = Name();
      if (name.empty()) return Fail("bad attribute");
      SkipSpace();
      if (!Expect('=')) return false;
      SkipSpace();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return Fail("unquoted attribute");
      char quote = s_[pos_++];
      // The value ends at the first matching quote. A '<' inside it is accepted, and duplicate
      // names are not rejected.
      std::size_t end = s_.find(quote, pos_);
      if (end == std::string_view::npos) return Fail("unterminated attribute");
      std::string value;
      if (!Decode(s_.substr(pos_, end - pos_), value)) return false;
      pos_ = end + 1;
      // The limit is checked before adding, so at most kMaxXmlAttributes attributes are stored.
      if (e.attributes.size() >= kMaxXmlAttributes) return Fail("too many attributes");
      // Namespace declarations go into `decls` and are also kept as ordinary attributes. "xmlns"
      // records the default namespace under an empty prefix.
      if (name == "xmlns") decls.emplace_back("", value);
      else if (name.compare(0, 6, "xmlns:") == 0) decls.emplace_back(name.substr(6), value);
      e.attributes.emplace_back(std::move(name), std::move(value));
    }
  }

  // Called with "<" consumed.
  bool Element(XmlElement& e, const std::vector<std::pair<std::string, std::string>>& outer, std::size_t depth) {
    // elements_ counts across the whole document, so the element limit holds for the total, not
    // per parent.
    if (depth > kMaxXmlDepth) return Fail("nested too deeply");
    if (++elements_ > kMaxXmlElements) return Fail("too many elements");
    std::string qname = Name();
    if (qname.empty()) return Fail("bad element name");
    std::vector<std::pair<std::string, std::string>> decls;
    if (!Attributes(e, decls)) return false;
    // Each element stores a full copy of its scope. The declarations are applied before its own
    // name is resolved, so they govern that name too.
    e.scope = outer;
    for (auto& d : decls) {
      bool replaced = false;
      for (auto& s : e.scope) {
        // A redeclared prefix is overwritten in place; otherwise it is appended.
        if (s.first == d.first) {
          s.second = d.second;
          replaced = true;
        }
      }
      if (!replaced) e.scope.push_back(d);
    }
    std::size_t colon = qname.find(':');
    e.prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
    e.local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    // An unprefixed name takes the default namespace, or "" when none is declared.
    e.ns = e.Resolve(e.prefix);
    // If Attributes stopped at a '/' that is not followed by '>', Expect('>') fails on that '/'.
    if (StartsWith("/>")) {
      pos_ += 2;
      return true;
    }
    if (!Expect('>')) return false;
    return Content(e, qname, depth);
  }

  bool Content(XmlElement& e, const std::string& qname, std::size_t depth) {
    for (;;) {
      std::size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) return Fail("unterminated element");
      // Text pieces between children are appended to one string, so their positions relative to
      // the children are lost.
      if (!Decode(s_.substr(pos_, lt - pos_), e.text)) return false;
      pos_ = lt;
      if (StartsWith("</")) {
        pos_ += 2;
        std::string end = Name();
        SkipSpace();
        // End tags are compared by their written qualified name, not by resolved namespace. Space
        // before '>' is allowed.
        if (end != qname) return Fail("mismatched end tag");
        return Expect('>');
      }
      if (StartsWith("<!--")) {
        if (!SkipPast("-->")) return false;
      } else if (StartsWith("<![CDATA[")) {
        // 9 is the length of "<![CDATA[". The contents are appended raw, without entity decoding.
        std::size_t start = pos_ + 9;
        std::size_t end = s_.find("]]>", start);
        if (end == std::string_view::npos) return Fail("unterminated CDATA");
        e.text.append(s_.substr(start, end - start));
        pos_ = end + 3;
      } else if (StartsWith("<?")) {
        if (!SkipPast("?>")) return false;
      } else if (StartsWith("<!")) {
        return Fail("DOCTYPE and declarations are refused");
      } else {
        // '<' is consumed to meet Element's precondition. The reference from back() stays valid
        // because the recursion appends only to that child's own children.
        ++pos_;
        e.children.emplace_back();
        if (!Element(e.children.back(), e.scope, depth + 1)) return false;
      }
    }
  }

  // A view only: the caller's text must outlive the Parser. The tree copies everything into
  // strings.
  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t elements_ = 0;
  std::string error_;
};

}  // namespace

const XmlElement* XmlElement::Child(std::string_view nsUri, std::string_view name) const {
  // The first match by local name and namespace URI wins; the prefix plays no part.
  for (const XmlElement& c : children) {
    if (c.local == name && c.ns == nsUri) return &c;
  }
  return nullptr;
}

const XmlElement* XmlElement::ChildAnyNs(std::string_view name) const {
  for (const XmlElement& c : children) {
    if (c.local == name) return &c;
  }
  return nullptr;
}

// Matches the local part under any prefix and returns the first hit. Namespace declarations are
// skipped, so "xmlns:foo" never answers for "foo".
const std::string* XmlElement::Attribute(std::string_view name) const {
  for (const auto& [k, v] : attributes) {
    std::size_t colon = k.find(':');
    std::string_view local = colon == std::string::npos ? std::string_view(k) : std::string_view(k).substr(colon + 1);
    if (local == name && k.compare(0, 6, "xmlns:") != 0 && k != "xmlns") return &v;
  }
  return nullptr;
}

std::string XmlElement::Resolve(std::string_view p) const {
  // The search runs from the back so the latest declaration wins. An unknown prefix gives "", the
  // same as no namespace.
  for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
    if (it->first == p) return it->second;
  }
  return "";
}

// Strips the four XML white-space characters from both ends.
std::string XmlElement::TrimmedText() const {
  std::size_t a = 0, b = text.size();
  while (a < b && IsSpace(text[a])) ++a;
  while (b > a && IsSpace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

bool ParseXml(std::string_view text, XmlElement& root, std::string& error) {
  // Resetting root keeps nothing from an earlier call. On failure root may still hold a partly
  // built tree.
  root = XmlElement{};
  Parser p(text);
  return p.Document(root, error);
}

// All five special characters are escaped, so the output fits text content and attribute values in
// either quote.
std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace tessaly::sim
