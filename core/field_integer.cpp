// The atoi-like reading of a text field.
#include "core/field_integer.h"

#include <climits>

namespace tessaly {

int ReadFieldInteger(std::wstring_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == L' ' || (text[pos] >= L'\t' && text[pos] <= L'\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
  long long value = 0;
  for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos) {
    // Only over-long input reaches the limits; stop there instead of wrapping.
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[pos] - L'0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace tessaly
