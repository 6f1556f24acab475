// Base64 encoding (RFC 4648 section 4) of the Basic credentials sent to a
// device's web interface. Encoding only: nothing in the program decodes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// The standard alphabet with "=" padding and no line breaks; 4 * ceil(n / 3)
// characters for n input bytes. No bytes give the empty text.
std::string Base64Encode(const void* input, std::size_t length);
inline std::string Base64Encode(std::string_view input) { return Base64Encode(input.data(), input.size()); }

}  // namespace tessaly
