// Bytes waiting to be sent: appended at the back (the frame encoders write
// into Back()), taken from the front as the socket accepts them. Taken bytes
// are dropped in bulk, so a queue that streams a package stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly::devlink {

class ByteQueue {
 public:
  std::vector<std::uint8_t>& Back() { return bytes_; }
  const std::uint8_t* Data() const { return bytes_.data() + start_; }
  std::size_t Size() const { return bytes_.size() - start_; }

  void Consume(std::size_t size) {
    start_ += size < Size() ? size : Size();
    if (start_ == bytes_.size()) {
      Clear();
    } else if (start_ >= kCompactAt) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
      start_ = 0;
    }
  }
  void Clear() {
    bytes_.clear();
    start_ = 0;
  }

 private:
  static constexpr std::size_t kCompactAt = 256 * 1024;
  std::vector<std::uint8_t> bytes_;
  std::size_t start_ = 0;
};

}  // namespace tessaly::devlink
