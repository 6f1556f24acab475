// JSON string escaping.
#include "cli/json_text.h"

#include <cstdio>

#include "cli/utf8_text.h"

namespace tessaly::cli {

namespace {

void AppendUnicodeEscape(std::string& out, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04X", value);
  out += escape;
}

}  // namespace

std::string JsonString(std::wstring_view text) {
  std::string out = "\"";
  std::size_t plainStart = 0;
  // Copies the unescaped run from plainStart up to `end` as UTF-8 in one call, then moves
  // plainStart past the character at `end`, which the caller writes in escaped form.
  auto flushPlain = [&](std::size_t end) {
    out += WideToUtf8(text.substr(plainStart, end - plainStart));
    plainStart = end + 1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Masked to 32 bits so that a signed or wider wchar_t still compares as a plain code value.
    const auto c = static_cast<unsigned long>(text[i]) & 0xFFFFFFFFul;
    const char* shortForm = nullptr;
    switch (c) {
      case L'"': shortForm = "\\\""; break;
      case L'\\': shortForm = "\\\\"; break;
      case L'\b': shortForm = "\\b"; break;
      case L'\f': shortForm = "\\f"; break;
      case L'\n': shortForm = "\\n"; break;
      case L'\r': shortForm = "\\r"; break;
      case L'\t': shortForm = "\\t"; break;
      default: break;
    }
    if (shortForm) {
      flushPlain(i);
      out += shortForm;
    } else if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
      flushPlain(i);
      AppendUnicodeEscape(out, static_cast<unsigned>(c));
    }
  }
  flushPlain(text.size());
  out += '"';
  return out;
}

}  // namespace tessaly::cli
