// The decimal number at the start of a text field, read the way the C run
// time's atoi reads it: the port fields, the type code kept as text, and
// each piece of a dotted address in the device list's sort.
#pragma once

#include <string_view>

namespace tessaly {

// Leading blanks (space, tab to carriage return) skipped, an optional sign,
// then decimal digits up to the first other character; no digits read as 0.
// Values beyond the range of int stop at its limits instead of wrapping.
int ReadFieldInteger(std::wstring_view text);

}  // namespace tessaly
