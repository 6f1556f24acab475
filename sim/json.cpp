// Recursive-descent JSON parser for the simulator's configuration files.
#include "sim/json.h"

#include <cmath>
#include <cstdlib>

namespace tessaly::sim {

// Each factory sets the kind and only its own field; the others keep their defaults, so a
// mismatched accessor gives false, 0 or an empty string or list.
JsonValue JsonValue::MakeBool(bool b) {
  JsonValue v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  return v;
}

JsonValue JsonValue::MakeNumber(double d) {
  JsonValue v;
  v.kind_ = Kind::Number;
  v.number_ = d;
  return v;
}

JsonValue JsonValue::MakeString(std::string s) {
  JsonValue v;
  v.kind_ = Kind::String;
  v.string_ = std::move(s);
  return v;
}

JsonValue JsonValue::MakeArray(std::vector<JsonValue> items) {
  JsonValue v;
  v.kind_ = Kind::Array;
  v.items_ = std::move(items);
  return v;
}

JsonValue JsonValue::MakeObject(std::vector<Member> members) {
  JsonValue v;
  v.kind_ = Kind::Object;
  v.members_ = std::move(members);
  return v;
}

// A linear scan in written order, so with a duplicate key the first one written wins. A value that
// is no object has no members and gets nullptr.
const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const Member& m : members_) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

namespace {

// Moves one forward cursor over text_. Each rule starts at pos_ and moves it past what it read. On
// a failure the rule returns false after Fail has noted the error, and every caller passes that
// false straight up.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool Document(JsonValue& out) {
    SkipSpace();
    if (!Value(out, 0)) return false;
    SkipSpace();
    if (pos_ != text_.size()) return Fail("unexpected text after the document");
    return true;
  }

  std::string Error() const {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < errorPos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + error_;
  }

 private:
  // Only the first error and its position are kept; later calls still return false.
  bool Fail(const char* what) {
    if (error_.empty()) {
      error_ = what;
      errorPos_ = pos_;
    }
    return false;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Gives '\0' at the end, which no rule accepts, so running out of text lands in their failure
  // branches instead of reading past text_.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++pos_;
  }

  // substr stops at the end, so a cut-off "tru" fails here. Only the word itself is checked: in
  // "trueX" the X is left to the caller, which fails on it.
  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return Fail("unknown literal");
    pos_ += word.size();
    return true;
  }

  // depth counts the containers around the value, and the top value has depth 0. A value inside 65
  // open containers fails, but an empty 65th container passes because nothing inside it is read.
  bool Value(JsonValue& out, int depth) {
    if (depth > kMaxJsonDepth) return Fail("nesting too deep");
    switch (Peek()) {
      case '{': return Object(out, depth);
      case '[': return Array(out, depth);
      case '"': {
        std::string s;
        if (!String(s)) return false;
        out = JsonValue::MakeString(std::move(s));
        return true;
      }
      case 't':
        out = JsonValue::MakeBool(true);
        return Literal("true");
      case 'f':
        out = JsonValue::MakeBool(false);
        return Literal("false");
      case 'n':
        out = JsonValue();
        return Literal("null");
      default: return Number(out);
    }
  }

  // Entered on '{'. Members keep their written order, duplicates included. A trailing comma, as in
  // {"a":1,}, fails with "expected a member name".
  bool Object(JsonValue& out, int depth) {
    ++pos_;
    std::vector<JsonValue::Member> members;
    SkipSpace();
    if (Peek() == '}') {
      ++pos_;
      out = JsonValue::MakeObject(std::move(members));
      return true;
    }
    for (;;) {
      SkipSpace();
      if (Peek() != '"') return Fail("expected a member name");
      std::string key;
      if (!String(key)) return false;
      SkipSpace();
      if (Peek() != ':') return Fail("expected ':'");
      ++pos_;
      SkipSpace();
      JsonValue value;
      if (!Value(value, depth + 1)) return false;
      members.emplace_back(std::move(key), std::move(value));
      SkipSpace();
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() == '}') {
        ++pos_;
        out = JsonValue::MakeObject(std::move(members));
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  // Entered on '['. A trailing comma, as in [1,], sends ']' to Number, which fails with
  // "unexpected character".
  bool Array(JsonValue& out, int depth) {
    ++pos_;
    std::vector<JsonValue> items;
    SkipSpace();
    if (Peek() == ']') {
      ++pos_;
      out = JsonValue::MakeArray(std::move(items));
      return true;
    }
    for (;;) {
      SkipSpace();
      JsonValue value;
      if (!Value(value, depth + 1)) return false;
      items.push_back(std::move(value));
      SkipSpace();
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() == ']') {
        ++pos_;
        out = JsonValue::MakeArray(std::move(items));
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  // Reads exactly four hex digits of either case, most significant first: 00e9 gives 0xE9. A
  // non-digit or the end of text fails at once.
  bool Hex4(unsigned& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = Peek();
      unsigned d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return Fail("bad \\u escape");
      out = out * 16 + d;
      ++pos_;
    }
    return true;
  }

  // Encodes by range: 0xE9 becomes 0xC3 0xA9. Callers pass at most 0x10FFFF, the largest value a
  // surrogate pair makes, so four bytes always suffice.
  static void AppendUtf8(std::string& s, unsigned cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Entered just past the backslash. An unknown escape steps back, so the error points at the
  // character after the backslash.
  bool Escape(std::string& s) {
    char c = Peek();
    ++pos_;
    switch (c) {
      case '"': s += '"'; return true;
      case '\\': s += '\\'; return true;
      case '/': s += '/'; return true;
      case 'b': s += '\b'; return true;
      case 'f': s += '\f'; return true;
      case 'n': s += '\n'; return true;
      case 'r': s += '\r'; return true;
      case 't': s += '\t'; return true;
      case 'u': {
        unsigned cp;
        if (!Hex4(cp)) return false;
        // RFC 8259 section 7: characters outside the BMP come as a surrogate pair.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          unsigned low;
          if (Peek() != '\\' || text_.substr(pos_ + 1, 1) != "u") return Fail("lone surrogate");
          pos_ += 2;
          if (!Hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return Fail("lone surrogate");
          // Combines the pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return Fail("lone surrogate");
        }
        AppendUtf8(s, cp);
        return true;
      }
      default: --pos_; return Fail("unknown escape");
    }
  }

  // Entered on the opening quote. Bytes from 0x20 up are copied unchanged, while raw control bytes
  // such as a tab fail.
  bool String(std::string& s) {
    ++pos_;
    for (;;) {
      if (AtEnd()) return Fail("unterminated string");
      char c = Peek();
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in string");
      ++pos_;
      if (c == '\\') {
        if (!Escape(s)) return false;
      } else {
        s += c;
      }
    }
  }

  // Checks the grammar first and converts afterwards; strtod gets a copy because a string_view
  // need not end in a NUL. "012" stops after the 0, leaving 12 for the caller to fail on. "1e400"
  // becomes infinity and is refused.
  bool Number(JsonValue& out) {
    std::size_t start = pos_;
    if (Peek() == '-') ++pos_;
    if (!(Peek() >= '0' && Peek() <= '9')) return Fail("unexpected character");
    // RFC 8259 section 6: no leading zeros.
    if (Peek() == '0') {
      ++pos_;
    } else {
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    }
    if (Peek() == '.') {
      ++pos_;
      if (!(Peek() >= '0' && Peek() <= '9')) return Fail("bad number");
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!(Peek() >= '0' && Peek() <= '9')) return Fail("bad number");
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    }
    std::string digits(text_.substr(start, pos_ - start));
    double d = std::strtod(digits.c_str(), nullptr);
    if (!std::isfinite(d)) return Fail("number out of range");
    out = JsonValue::MakeNumber(d);
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
  std::size_t errorPos_ = 0;
};

}  // namespace

// The size bound is checked before any parsing, so that error has no line or column.
bool ParseJson(std::string_view text, JsonValue& out, std::string& error) {
  if (text.size() > kMaxJsonBytes) {
    error = "file larger than " + std::to_string(kMaxJsonBytes) + " bytes";
    return false;
  }
  Parser parser(text);
  if (!parser.Document(out)) {
    error = parser.Error();
    return false;
  }
  return true;
}

}  // namespace tessaly::sim
