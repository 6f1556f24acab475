// Golden blocks for the byte-level tests: bytes placed by hand at the
// offsets of a layout table, independent of the code under test, and the
// reads that check a block field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace test_bytes {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters of `text` to `offset`; adds no terminator.
inline void PutText(Bytes& block, std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) block.at(offset + i) = static_cast<std::uint8_t>(text[i]);
}

inline void PutBytes(Bytes& block, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) block.at(offset++) = b;
}

// A 32-bit value, least significant byte first.
inline void PutLe32(Bytes& block, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) block.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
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

// The text of the field [offset, offset + size), up to its first zero byte.
inline std::string TextAt(const Bytes& block, std::size_t offset, std::size_t size) {
  const std::string field(block.begin() + offset, block.begin() + offset + size);
  return field.substr(0, field.find('\0'));
}

inline std::uint32_t Le32At(const Bytes& block, std::size_t offset) {
  return block.at(offset) | (block.at(offset + 1) << 8) | (block.at(offset + 2) << 16) |
         (static_cast<std::uint32_t>(block.at(offset + 3)) << 24);
}

// A zero-filled block written field by field: Block(348).Text(0, "...").Bytes(12, {1}).
struct Block {
  std::vector<std::uint8_t> bytes;
  explicit Block(std::size_t size) : bytes(size, 0) {}
  Block& Text(std::size_t offset, std::string_view text) {
    PutText(bytes, offset, text);
    return *this;
  }
  Block& Bytes(std::size_t offset, std::initializer_list<std::uint8_t> values) {
    PutBytes(bytes, offset, values);
    return *this;
  }
  Block& Le32(std::size_t offset, std::uint32_t value) {
    PutLe32(bytes, offset, value);
    return *this;
  }
};

}  // namespace test_bytes
