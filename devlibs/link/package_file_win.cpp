// The path's length is counted in characters of the ANSI code page before
// anything else; a long absolute path is opened through the "\\?\" form,
// which has no MAX_PATH limit.
#include "devlibs/link/package_file_win.h"

#include <windows.h>

#include <climits>
#include <string>

namespace tessaly::devlink {

namespace {

// A path of kMaxPackagePathChars characters takes at most two bytes per
// character in any ANSI code page.
constexpr std::size_t kMaxPackagePathBytes = 2 * kMaxPackagePathChars;

std::wstring LongPathForm(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.size() < MAX_PATH) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

PackageFile::~PackageFile() { CloseHandle(handle_); }

PackageOpen PackageFile::Open(const char* ansiPath, std::unique_ptr<PackageFile>& file) {
  file.reset();
  if (ansiPath == nullptr) return PackageOpen::kBadPath;
  std::size_t bytes = 0;
  while (bytes <= kMaxPackagePathBytes && ansiPath[bytes] != '\0') ++bytes;
  if (bytes == 0) return PackageOpen::kBadPath;
  if (bytes > kMaxPackagePathBytes) return PackageOpen::kTooLong;
  const int chars = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansiPath, static_cast<int>(bytes), nullptr, 0);
  if (chars <= 0) return PackageOpen::kBadPath;
  if (static_cast<std::size_t>(chars) > kMaxPackagePathChars) return PackageOpen::kTooLong;
  std::wstring path(static_cast<std::size_t>(chars), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansiPath, static_cast<int>(bytes), path.data(), chars);
  HANDLE handle = CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return PackageOpen::kUnreadable;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size) || size.QuadPart < 0) {
    CloseHandle(handle);
    return PackageOpen::kUnreadable;
  }
  if (size.QuadPart == 0) {
    CloseHandle(handle);
    return PackageOpen::kEmpty;
  }
  file.reset(new PackageFile(handle, static_cast<std::uint64_t>(size.QuadPart)));
  return PackageOpen::kOpened;
}

std::size_t PackageFile::Read(std::uint8_t* buffer, std::size_t size) {
  DWORD read = 0;
  if (!ReadFile(handle_, buffer, static_cast<DWORD>(size > ULONG_MAX ? ULONG_MAX : size), &read, nullptr)) return 0;
  return read;
}

}  // namespace tessaly::devlink
