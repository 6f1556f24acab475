// DES encryption (FIPS 46-3) of the password field of the extended modify
// request. Only the encryption direction exists: the program never deciphers.
// A keyed block function carries the cipher so that published validation
// tables can run against it; the fixed-key entry points wrap it.
#pragma once

#include <array>
#include <cstdint>

namespace tessaly {

// A 64-bit DES key as 8 bytes, byte 0 holding key bits 1 to 8. The lowest bit
// of each byte is a parity position that the key schedule drops unchecked.
using DesKey = std::array<std::uint8_t, 8>;

// The key built into the program: the 8 bytes of the text "60826082".
extern const DesKey kModifyPasswordKey;

// Enciphers one 8-byte block in electronic code book mode:
// output = DES(key, input). `output` and `input` must each hold 8 bytes and
// may be the same buffer. Keeps no state between calls.
void DesEncryptBlock(const DesKey& key, std::uint8_t* output, const std::uint8_t* input);

// The same under kModifyPasswordKey.
void DesEncryptBlock(std::uint8_t* output, const std::uint8_t* input);

// Enciphers 32 bytes as four independent blocks under kModifyPasswordKey
// (no chaining, no padding). Does nothing when either pointer is null.
void DesEncrypt32(const std::uint8_t* input, std::uint8_t* output);

}  // namespace tessaly
