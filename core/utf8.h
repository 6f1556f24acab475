// Writing one Unicode code point as UTF-8: the console's output and the
// character references of the ONVIF library's XML reader.
#pragma once

#include <string>

namespace tessaly {

// Appends `codePoint` to `out` in UTF-8 (one to four bytes). A surrogate or
// a value past U+10FFFF, which UTF-8 cannot carry, becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace tessaly
