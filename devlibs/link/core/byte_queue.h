// Bytes waiting to be sent: added at the back, taken from the front as the
// socket accepts them. Its storage only grows (to the most ever held) and is
// reused, so package bytes read in place into it are never zero-filled or
// moved first, and a queue that streams a package stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessaly::devlink {

class ByteQueue {
 public:
  void Append(const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) std::memcpy(Extend(bytes.size()), bytes.data(), bytes.size());
  }
  // Appends the frame that `encode` writes into an empty vector (the frame
  // encoders' form).
  template <typename Encode>
  void Add(Encode encode) {
    std::vector<std::uint8_t> frame;
    encode(frame);
    Append(frame);
  }
  // Room for `size` more bytes at the back, to be written in place; Shrink
  // takes back what was not used.
  std::uint8_t* Extend(std::size_t size) {
    if (end_ + size > storage_.size()) storage_.resize(end_ + size);
    std::uint8_t* at = storage_.data() + end_;
    end_ += size;
    return at;
  }
  void Shrink(std::size_t size) { end_ -= size < Size() ? size : Size(); }
  // The last `size` bytes, for a header written once its payload is in.
  std::uint8_t* Tail(std::size_t size) { return storage_.data() + end_ - size; }

  const std::uint8_t* Data() const { return storage_.data() + start_; }
  std::size_t Size() const { return end_ - start_; }

  void Consume(std::size_t size) {
    start_ += size < Size() ? size : Size();
    if (start_ == end_) {
      Clear();
    } else if (start_ >= kCompactAt) {
      std::memmove(storage_.data(), storage_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
  }
  void Clear() { start_ = end_ = 0; }

 private:
  static constexpr std::size_t kCompactAt = 256 * 1024;
  std::vector<std::uint8_t> storage_;
  std::size_t start_ = 0;  // first byte not yet sent
  std::size_t end_ = 0;    // one past the last byte queued
};

}  // namespace tessaly::devlink
