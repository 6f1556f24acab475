// SHA-1 (FIPS 180-4) for the WS-Security password digest and MD5 (RFC 1321)
// for HTTP Digest authentication. Both are what the devices demand, not a
// choice of strength: neither protects anything beyond a login check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly::onvif {

using Sha1Digest = std::array<std::uint8_t, 20>;
using Md5Digest = std::array<std::uint8_t, 16>;

Sha1Digest Sha1(std::string_view data);
Md5Digest Md5(std::string_view data);

// Lower-case hexadecimal text of bytes, as HTTP Digest writes its hashes.
std::string HexLower(const std::uint8_t* bytes, std::size_t size);

}  // namespace tessaly::onvif
