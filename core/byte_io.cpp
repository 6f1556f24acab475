// Bounds-checked field access for the wire formats.
#include "core/byte_io.h"

#include <cstdio>
#include <cstring>

namespace tessaly {

bool ByteWriter::fits(std::size_t offset, std::size_t size) {
  // The test compares size with the room left after offset, so offset + size cannot overflow.
  if (offset > bytes_.size() || size > bytes_.size() - offset) {
    // ok_ is only ever cleared in the shown code, so one failed access marks the whole write as
    // failed.
    ok_ = false;
    return false;
  }
  return true;
}

void ByteWriter::u8(std::size_t offset, std::uint8_t value) {
  if (fits(offset, 1)) bytes_[offset] = value;
}

void ByteWriter::u32le(std::size_t offset, std::uint32_t value) {
  if (!fits(offset, 4)) return;
  // Least significant byte first: 0x11223344 is written as 44 33 22 11.
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void ByteWriter::u32be(std::size_t offset, std::uint32_t value) {
  if (!fits(offset, 4)) return;
  // Most significant byte first: 0x11223344 is written as 11 22 33 44.
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
}

void ByteWriter::u16be(std::size_t offset, std::uint16_t value) {
  if (!fits(offset, 2)) return;
  bytes_[offset] = static_cast<std::uint8_t>(value >> 8);
  bytes_[offset + 1] = static_cast<std::uint8_t>(value);
}

void ByteWriter::u64be(std::size_t offset, std::uint64_t value) {
  if (!fits(offset, 8)) return;
  for (int i = 0; i < 8; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * (7 - i)));
}

void ByteWriter::text(std::size_t offset, std::size_t fieldSize, std::string_view text) {
  if (fieldSize == 0 || !fits(offset, fieldSize)) return;
  // At most fieldSize - 1 bytes are copied and the rest is zeroed, so the field always ends with a
  // zero byte: "hello" in a 4-byte field becomes "hel" and a zero.
  std::size_t n = text.size() < fieldSize ? text.size() : fieldSize - 1;
  std::memcpy(&bytes_[offset], text.data(), n);
  std::memset(&bytes_[offset + n], 0, fieldSize - n);
}

void ByteWriter::raw(std::size_t offset, const void* data, std::size_t size) {
  // A size of 0 writes nothing and leaves ok_ as it is, at any offset.
  if (size != 0 && fits(offset, size)) std::memcpy(&bytes_[offset], data, size);
}

void ByteWriter::clear(std::size_t offset, std::size_t size) {
  if (size != 0 && fits(offset, size)) std::memset(&bytes_[offset], 0, size);
}

bool ByteReader::fits(std::size_t offset, std::size_t size) {
  if (offset > size_ || size > size_ - offset) {
    ok_ = false;
    return false;
  }
  return true;
}

// An out-of-range read returns 0 and clears ok_, like every reader method.
std::uint8_t ByteReader::u8(std::size_t offset) { return fits(offset, 1) ? data_[offset] : 0; }

std::uint32_t ByteReader::u32le(std::size_t offset) {
  if (!fits(offset, 4)) return 0;
  std::uint32_t v = 0;
  // Bytes are taken from the highest address down, so 44 33 22 11 reads as 0x11223344.
  for (int i = 3; i >= 0; --i) v = (v << 8) | data_[offset + i];
  return v;
}

std::uint32_t ByteReader::u32be(std::size_t offset) {
  if (!fits(offset, 4)) return 0;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | data_[offset + i];
  return v;
}

std::uint16_t ByteReader::u16be(std::size_t offset) {
  if (!fits(offset, 2)) return 0;
  return static_cast<std::uint16_t>((data_[offset] << 8) | data_[offset + 1]);
}

std::uint64_t ByteReader::u64be(std::size_t offset) {
  if (!fits(offset, 8)) return 0;
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | data_[offset + i];
  return v;
}

std::string ByteReader::cstring(std::size_t offset) {
  // A size of 0 accepts an offset equal to the buffer size, which gives the empty text.
  if (!fits(offset, 0)) return {};
  const void* end = std::memchr(data_ + offset, 0, size_ - offset);
  // Without a zero byte, the text runs to the end of the buffer.
  std::size_t n = end ? static_cast<const std::uint8_t*>(end) - (data_ + offset) : size_ - offset;
  return std::string(reinterpret_cast<const char*>(data_ + offset), n);
}

std::string ByteReader::raw(std::size_t offset, std::size_t size) {
  if (!fits(offset, size)) return {};
  return std::string(reinterpret_cast<const char*>(data_ + offset), size);
}

std::string DottedText(std::uint32_t a) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", static_cast<int>((a >> 24) & 0xFF), static_cast<int>((a >> 16) & 0xFF),
                static_cast<int>((a >> 8) & 0xFF), static_cast<int>(a & 0xFF));
  return buf;
}

}  // namespace tessaly
