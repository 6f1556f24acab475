// Temporary folder and package files written in 1 MiB pieces.
#include "tests/devlibs/package_files_win.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace devlibs_test {

// The process id and tick count in the name keep concurrent processes and successive runs from
// sharing a folder; GetTempPathA returns a path that already ends in a backslash.
PackageFolder::PackageFolder() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  path_ = std::string(temp) + "tessaly-packages-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(GetTickCount64());
  CreateDirectoryA(path_.c_str(), nullptr);
}

// Deletes every entry the search finds; the "." and ".." entries are folders, so DeleteFileA fails
// on them and leaves them. Then it removes the emptied folder.
PackageFolder::~PackageFolder() {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileA((path_ + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path_.c_str());
}

std::string PackageFolder::Make(const std::string& name, std::uint64_t bytes) {
  const std::string file = path_ + "\\" + name;
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // One buffer is refilled for each piece; the last piece is cut to the bytes that remain, so the
  // file size is exactly the number asked for.
  std::vector<std::uint8_t> piece(1024 * 1024);
  for (std::uint64_t written = 0; written < bytes;) {
    const DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(piece.size(), bytes - written));
    // The byte at offset k is (k*31 + (k>>12)) mod 256, so the content changes with the position
    // and from one 4 KiB block to the next. For example, offset 4097 gives 127008 mod 256 = 32.
    for (DWORD i = 0; i < n; ++i) piece[i] = static_cast<std::uint8_t>((written + i) * 31 + ((written + i) >> 12));
    DWORD done = 0;
    WriteFile(handle, piece.data(), n, &done, nullptr);
    written += n;
  }
  CloseHandle(handle);
  return file;
}

}  // namespace devlibs_test
