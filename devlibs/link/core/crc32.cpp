// CRC-32 by slicing: eight table lookups per eight bytes instead of one per
// byte, so checking a package keeps up with the network even in debug
// builds. Tables are built once at first use.
#include "devlibs/link/core/crc32.h"

#include <array>

namespace tessaly::devlink {

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

Tables MakeTables() {
  Tables t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (std::uint32_t n = 0; n < 256; ++n) {
    for (std::size_t k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
  return t;
}

}  // namespace

void Crc32::Add(const std::uint8_t* data, std::size_t size) {
  static const Tables t = MakeTables();
  std::uint32_t c = state_;
  while (size >= 8) {
    // Bytes are combined explicitly, so the result does not depend on the
    // machine's byte order or on alignment.
    const std::uint32_t low = c ^ (std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                   std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24);
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
        t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    data += 8;
    size -= 8;
  }
  for (std::size_t i = 0; i < size; ++i) c = t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
  state_ = c;
}

}  // namespace tessaly::devlink
