// The three readings of a dotted address text.
#include "core/dotted_address.h"

#include <cstddef>

#include "core/field_integer.h"

namespace tessaly {

namespace {

// Serves both ParseDottedAddress overloads; the result is built in a local and stored only after
// the end test.
template <typename Char>
bool ParseStrict(std::basic_string_view<Char> text, std::uint32_t& address) {
  std::uint32_t result = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != Char('.')) return false;
      ++pos;
    }
    std::uint32_t value = 0;
    std::size_t digits = 0;
    // Three digits at most: a fourth digit is left unread, so the next dot test or the end test
    // fails, and value never exceeds 999 before the 255 check.
    while (pos < text.size() && text[pos] >= Char('0') && text[pos] <= Char('9') && digits < 3) {
      value = value * 10 + static_cast<std::uint32_t>(text[pos] - Char('0'));
      ++pos;
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    result = (result << 8) | value;
  }
  if (pos != text.size()) return false;
  address = result;
  return true;
}

// One "%u" number at `pos`: blanks, an optional sign, decimal digits. False
// when there are no digits.
bool ReadUnsigned(std::string_view text, std::size_t& pos, std::uint32_t& value) {
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::uint64_t n = 0;
  bool any = false;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; any = true, ++pos) {
    // n stops growing once it passes 0xFFFFFFFF; until then n * 10 + 9 fits in 64 bits, and the
    // remaining digits are still consumed.
    if (n <= 0xFFFFFFFFu) n = n * 10 + static_cast<unsigned>(text[pos] - '0');
  }
  // A number that is too large reads as 0xFFFFFFFF whatever its sign; otherwise a minus wraps, so
  // "-1" gives 0xFFFFFFFF.
  if (n > 0xFFFFFFFFu) {
    value = 0xFFFFFFFFu;
  } else {
    value = negative ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  }
  return any;
}

constexpr std::ptrdiff_t kNotFound = -1;

// Position of the first '.' at or after `start`, or kNotFound.
std::ptrdiff_t FindDot(std::wstring_view text, std::ptrdiff_t start) {
  if (start < 0 || static_cast<std::size_t>(start) >= text.size()) return kNotFound;
  const std::size_t found = text.find(L'.', static_cast<std::size_t>(start));
  return found == std::wstring_view::npos ? kNotFound : static_cast<std::ptrdiff_t>(found);
}

// The low 8 bits of the leading number of [start, start + length), clipped
// to the text; an empty piece for a negative length.
std::uint32_t PieceByte(std::wstring_view text, std::ptrdiff_t start, std::ptrdiff_t length) {
  if (length < 0 || start < 0 || static_cast<std::size_t>(start) >= text.size()) return 0;
  // substr clips the length at the text's end; a piece "300" keeps 44 and "-1" keeps 255.
  const int number = ReadFieldInteger(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
  return static_cast<std::uint32_t>(number) & 0xFFu;
}

}  // namespace

bool ParseDottedAddress(std::string_view text, std::uint32_t& address) { return ParseStrict(text, address); }

bool ParseDottedAddress(std::wstring_view text, std::uint32_t& address) { return ParseStrict(text, address); }

std::uint32_t DottedTextToAddress(std::string_view text) {
  std::uint32_t parts[4] = {0, 0, 0, 0};
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') break;
      ++pos;
    }
    if (!ReadUnsigned(text, pos, parts[i])) break;
  }
  return ((parts[0] * 256 + parts[1]) * 256 + parts[2]) * 256 + parts[3];
}

std::uint32_t DottedToNumber(std::wstring_view text) {
  const std::ptrdiff_t p1 = FindDot(text, 0);
  const std::uint32_t w = PieceByte(text, 0, p1);
  // When no dot was found, p1 is kNotFound, so the next piece starts at 0 with a negative length
  // and reads 0, and the next search restarts at 0: for "1.2" this yields w = 1, x = 0, y = 1, z =
  // 2.
  const std::ptrdiff_t s2 = p1 + 1;
  const std::ptrdiff_t p2 = FindDot(text, s2);
  const std::uint32_t x = PieceByte(text, s2, p2 - s2);
  const std::ptrdiff_t s3 = p2 + 1;
  const std::ptrdiff_t p3 = FindDot(text, s3);
  const std::uint32_t y = PieceByte(text, s3, p3 - s3);
  const std::ptrdiff_t s4 = p3 + 1;
  const std::uint32_t z = PieceByte(text, s4, static_cast<std::ptrdiff_t>(text.size()) - s4);
  return (w << 24) | (x << 16) | (y << 8) | z;
}

}  // namespace tessaly
