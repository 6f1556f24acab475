// ByteWriter and ByteReader: the one way this program writes and reads wire
// bytes. Fields are addressed by offset; byte order is in the method name
// because our formats mix big-endian ports with little-endian type codes.
// The reader has a sticky error: read every field, then check ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// A zero-filled block of fixed size, written field by field at offsets.
// Writes that would fall outside the block are dropped and mark the writer
// as failed, so a wrong offset table shows up in tests instead of corrupting
// memory.
class ByteWriter {
 public:
  explicit ByteWriter(std::size_t size) : bytes_(size, 0) {}

  void u8(std::size_t offset, std::uint8_t value);
  void u32le(std::size_t offset, std::uint32_t value);
  void u32be(std::size_t offset, std::uint32_t value);
  void u16be(std::size_t offset, std::uint16_t value);
  void u64be(std::size_t offset, std::uint64_t value);
  void i32le(std::size_t offset, std::int32_t value) { u32le(offset, static_cast<std::uint32_t>(value)); }
  // Copies `text` into the field [offset, offset + fieldSize) and zero-fills
  // the rest. A text of fieldSize bytes or more keeps only its first
  // fieldSize - 1 bytes, so the field always ends with a zero byte.
  void text(std::size_t offset, std::size_t fieldSize, std::string_view text);
  // Raw bytes, copied as they are (no terminator added).
  void raw(std::size_t offset, const void* data, std::size_t size);
  // Zero-fills [offset, offset + size).
  void clear(std::size_t offset, std::size_t size);

  bool ok() const { return ok_; }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  bool fits(std::size_t offset, std::size_t size);
  std::vector<std::uint8_t> bytes_;
  bool ok_ = true;
};

// Bounds-checked reads from a block. A read outside the block yields 0 or an
// empty text and sets the sticky error.
class ByteReader {
 public:
  ByteReader(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  std::uint8_t u8(std::size_t offset);
  std::uint32_t u32le(std::size_t offset);
  std::uint32_t u32be(std::size_t offset);
  std::uint16_t u16be(std::size_t offset);
  std::uint64_t u64be(std::size_t offset);
  std::int32_t i32le(std::size_t offset) { return static_cast<std::int32_t>(u32le(offset)); }
  // The bytes from `offset` up to the first zero byte, never past the end of
  // the block (a text without a terminator ends at the block's end).
  std::string cstring(std::size_t offset);
  // Exactly `size` raw bytes.
  std::string raw(std::size_t offset, std::size_t size);

  bool ok() const { return ok_; }
  std::size_t size() const { return size_; }

 private:
  bool fits(std::size_t offset, std::size_t size);
  const std::uint8_t* data_;
  std::size_t size_;
  bool ok_ = true;
};

// "%d.%d.%d.%d" of a host-order IPv4 value, first octet most significant.
std::string DottedText(std::uint32_t hostOrderAddress);

}  // namespace tessaly
