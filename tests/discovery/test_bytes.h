// Fixture blocks for the discovery tests: bytes placed by hand at the
// offsets of the datagram tables, independent of the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {
namespace testing_bytes {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters of `text` to `offset`; adds no terminator.
inline void PutText(Bytes& block, std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) block.at(offset + i) = static_cast<std::uint8_t>(text[i]);
}

inline void PutBytes(Bytes& block, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) block.at(offset++) = b;
}

// `count` copies of `c` at `offset`.
inline void Fill(Bytes& block, std::size_t offset, std::size_t count, char c) {
  PutText(block, offset, std::string(count, c));
}

// A block of `size` zero bytes with the magic, its zero byte and a command.
inline Bytes Header(std::size_t size, std::string_view magic, std::uint8_t command) {
  Bytes block(size, 0);
  PutText(block, 0, magic);
  block.at(12) = command;
  return block;
}

}  // namespace testing_bytes
}  // namespace tessaly
