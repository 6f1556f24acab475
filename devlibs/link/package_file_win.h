// The firmware package an upgrade streams: opened from the ANSI path the
// program gives, read piece by piece, never held whole in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessaly::devlink {

// Longest package path taken, in characters (a full Windows path).
constexpr std::size_t kMaxPackagePathChars = 260;

enum class PackageOpen {
  kOpened,
  kBadPath,     // null, empty, or not text in the ANSI code page
  kTooLong,     // more than kMaxPackagePathChars characters
  kUnreadable,  // missing, a folder, or not readable
  kEmpty,       // no bytes
};

class PackageFile {
 public:
  ~PackageFile();
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  // Opens `ansiPath` (zero-terminated, read during the call only).
  static PackageOpen Open(const char* ansiPath, std::unique_ptr<PackageFile>& file);

  std::uint64_t Size() const { return size_; }
  // Reads the next bytes into `buffer`, up to `size`; the count read, 0 at
  // the end of the file or on an error.
  std::size_t Read(std::uint8_t* buffer, std::size_t size);

 private:
  PackageFile(void* handle, std::uint64_t size) : handle_(handle), size_(size) {}
  void* handle_;
  std::uint64_t size_;
};

}  // namespace tessaly::devlink
