// CRC-32 as zip and Ethernet compute it (reflected polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF): the package checksum a device
// link upgrade ends with. Incremental, so a package is checked as it streams.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaly::devlink {

class Crc32 {
 public:
  void Add(const std::uint8_t* data, std::size_t size);
  std::uint32_t Value() const { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

}  // namespace tessaly::devlink
