// The console program's standard streams: text goes out with WriteConsoleW
// when a stream is a console (so every character shows, whatever the code
// page) and as UTF-8 bytes when it is a pipe or a file; the password can be
// read from standard input and the environment.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::cli {

class ConsoleStream {
 public:
  // `which`: STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
  explicit ConsoleStream(DWORD which);

  bool IsConsole() const { return m_console; }
  // The console window's width in columns; 0 when the stream is no console.
  std::size_t Columns() const;
  // `text` is UTF-8. A write that fails (a closed pipe) is dropped.
  void Write(std::string_view text) const;
  void Write(std::wstring_view text) const;
  // `text` and a line end.
  void Line(std::wstring_view text) const;

 private:
  HANDLE m_handle;
  bool m_console = false;
};

const ConsoleStream& StandardOutput();
const ConsoleStream& StandardError();

// Up to `maxBytes` of standard input, stopping after the first line end:
// what --password-stdin reads. From a console it asks "Password: " on
// standard error and reads without echo, as UTF-8.
std::string ReadStandardInputLine(std::size_t maxBytes);

// An environment variable's value; nothing when it is not set.
std::optional<std::wstring> EnvironmentValue(const wchar_t* name);

// A whole file's bytes, at most `maxBytes` + 1 of them (so a caller sees a
// file beyond its bound); nothing when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::wstring& path, std::size_t maxBytes);
// Writes `bytes` as the whole file, replacing it. False when it failed.
bool WriteFileBytes(const std::wstring& path, std::string_view bytes);

}  // namespace tessaly::cli
