// UTF-8 conversion and terminal widths.
#include "cli/utf8_text.h"

#include <cstdint>
#include <iterator>

#include "core/utf8.h"

namespace tessaly::cli {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// On a 16-bit wchar_t a code point at or above U+10000 becomes a surrogate pair: U+1F600 less
// 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void AppendWide(std::wstring& out, char32_t c) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
      return;
    }
  }
  out.push_back(static_cast<wchar_t>(c));
}

// The code point at `pos` of a wide text, moving `pos` past it; pairs of
// UTF-16 surrogates join, a lone one stays as it is.
char32_t NextCodePoint(std::wstring_view text, std::size_t& pos) {
  char32_t c = static_cast<char32_t>(text[pos++]);
  if constexpr (sizeof(wchar_t) == 2) {
    if (IsHighSurrogate(c) && pos < text.size() && IsLowSurrogate(static_cast<char32_t>(text[pos]))) {
      // The inverse of AppendWide: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200
      // = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[pos++]) - 0xDC00);
    }
  }
  return c;
}

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kWideRanges[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

constexpr Range kZeroWidthRanges[] = {
    {0x0300, 0x036F}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

bool InRanges(char32_t c, const Range* ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (c >= ranges[i].first && c <= ranges[i].last) return true;
  }
  return false;
}

// Zero-width ranges are tested first, so a code point in both tables counts 0; anything in
// neither, control characters included, counts 1.
std::size_t CodePointWidth(char32_t c) {
  if (InRanges(c, kZeroWidthRanges, std::size(kZeroWidthRanges))) return 0;
  if (InRanges(c, kWideRanges, std::size(kWideRanges))) return 2;
  return 1;
}

}  // namespace

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) AppendUtf8(out, NextCodePoint(text, pos));
  return out;
}

std::optional<std::wstring> Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++pos;
      continue;
    }
    std::size_t length;
    char32_t c;
    char32_t minimum;
    // The lead byte's high bits give the sequence length and its payload bits; a continuation byte
    // (10xxxxxx) or a byte from 0xF8 up as a lead matches none of the forms and refuses.
    if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    // The test uses the bytes remaining rather than pos + length, so a sequence cut off by the end
    // of the text refuses without reading past it.
    if (text.size() - pos < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[pos + i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    // minimum refuses overlong forms (C0 80 decodes to 0, below 0x80); the other tests refuse
    // values above U+10FFFF, reachable through an F4 90 or F5 to F7 lead, and encoded surrogates
    // such as ED A0 80, which decodes to 0xD800.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    AppendWide(out, c);
    pos += length;
  }
  return out;
}

std::size_t DisplayWidth(std::wstring_view text) {
  std::size_t width = 0;
  // Surrogate pairs are joined before measuring, so a supplementary character is counted once, not
  // as two units.
  for (std::size_t pos = 0; pos < text.size();) width += CodePointWidth(NextCodePoint(text, pos));
  return width;
}

std::wstring_view CutToWidth(std::wstring_view text, std::size_t columns) {
  std::size_t width = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    // Each code point is measured on a copy of the position and pos advances only when it fits, so
    // the cut never splits a surrogate pair; two wide characters in 3 columns keep only the first,
    // and zero-width marks right after the last fitting character are still kept.
    const std::size_t w = CodePointWidth(NextCodePoint(text, next));
    if (width + w > columns) break;
    width += w;
    pos = next;
  }
  return text.substr(0, pos);
}

}  // namespace tessaly::cli
