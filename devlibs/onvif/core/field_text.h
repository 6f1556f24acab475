// Cutting a device's UTF-8 text into a fixed, zero-terminated 8-bit field of
// the program's records (ANSI code page, where a character may take one or
// two bytes). The conversion itself is the platform's; the cutting is here,
// so its cost stays in proportion to the field, however long the text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tessaly::onvif {

// Converts UTF-8 text to the field's 8-bit encoding. Each character gives at
// least one byte, and a text's conversion is the conversions of its
// characters one after the other.
using FieldEncoder = std::function<std::string(std::string_view utf8)>;

// The UTF-8 text's first `count` characters (a character is a lead byte with
// its continuation bytes; a stray byte counts as one), never cut inside one.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t count);

// The encoded bytes of the longest run of whole leading characters of `utf8`
// that fits a field of `fieldSize` bytes with its terminating zero (so at
// most fieldSize - 1 bytes; empty for a field of 0 or 1 bytes). The text is
// first cut to fieldSize - 1 characters, which no longer text can beat, and
// converted once; only a conversion that is still too long is trimmed, by
// whole characters from the end.
std::string FitToField(std::string_view utf8, std::size_t fieldSize, const FieldEncoder& encode);

}  // namespace tessaly::onvif
