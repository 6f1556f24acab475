// Dotted IPv4 address texts read into 32-bit values in host byte order,
// first number most significant (as IP address controls hold them). Three
// readings, each where its callers need it: a strict one for texts that
// must be an address and nothing else, the "%u.%u.%u.%u" reading of the
// modify checks, and the forgiving reading of the device list's sort and
// row click. Writing an address as text is DottedText (core/byte_io.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace tessaly {

// Exactly four decimal numbers of one to three digits, each 0 to 255, joined
// by dots, with nothing before, between or after ("010.1.2.3" reads as
// 10.1.2.3). False, leaving `address` unchanged, for any other text.
bool ParseDottedAddress(std::string_view text, std::uint32_t& address);
bool ParseDottedAddress(std::wstring_view text, std::uint32_t& address);

// Four numbers read the way "%u.%u.%u.%u" reads them (blanks, an optional
// sign, digits; a minus sign wraps around, a number too large for 32 bits
// reads as 0xFFFFFFFF) and combined as ((a*256 + b)*256 + c)*256 + d in
// 32-bit arithmetic, without cutting each to 8 bits. Reading stops at the
// first number that cannot be read; it and the rest count as 0.
std::uint32_t DottedTextToAddress(std::string_view text);

// The text cut at its first three dots; each piece's leading number
// (ReadFieldInteger) keeps its low 8 bits. A text without dots is 0.0.0.n,
// and a text with too few dots reads its pieces in the same fixed order
// ("1.2" is 1.0.1.2).
std::uint32_t DottedToNumber(std::wstring_view text);

}  // namespace tessaly
