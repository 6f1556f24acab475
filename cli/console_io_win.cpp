// Standard streams, standard input, the environment and whole files for the
// console program.
#include "cli/console_io_win.h"

#include <algorithm>
#include <vector>

#include "cli/utf8_text.h"

namespace tessaly::cli {

namespace {

// WriteConsoleW takes at most this many characters per call on old systems.
constexpr std::size_t kConsoleChunkChars = 8192;

// Closes a file handle when it goes.
class FileHandle {
 public:
  // The handle is owned from here on; nullptr and INVALID_HANDLE_VALUE both count as no handle,
  // and neither is closed.
  explicit FileHandle(HANDLE handle) : m_handle(handle) {}
  ~FileHandle() {
    if (valid()) ::CloseHandle(m_handle);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
  HANDLE get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// Loops until every byte is written, asking for at most 1 MiB (1 << 20) per call so the count fits
// a DWORD. A failed or zero-byte write returns false and leaves the rest unwritten; 3 MiB + 5
// bytes takes four calls when each is written whole.
bool WriteAll(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
    if (!::WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

// The stream is a console only when GetConsoleMode succeeds on it; pipes and files fail that call
// and are written as UTF-8 bytes.
ConsoleStream::ConsoleStream(DWORD which) : m_handle(::GetStdHandle(which)) {
  DWORD mode = 0;
  m_console = m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(m_handle, &mode) != 0;
}

std::size_t ConsoleStream::Columns() const {
  if (!m_console) return 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(m_handle, &info)) return 0;
  // The width is that of the visible window, not the screen buffer: Left 0 and Right 119 give 120
  // columns.
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? static_cast<std::size_t>(width) : 0;
}

void ConsoleStream::Write(std::wstring_view text) const {
  if (m_handle == nullptr || m_handle == INVALID_HANDLE_VALUE || text.empty()) return;
  if (!m_console) {
    // When the stream is no console, the whole text is converted to UTF-8 once and written as
    // bytes.
    const std::string bytes = WideToUtf8(text);
    WriteAll(m_handle, bytes.data(), bytes.size());
    return;
  }
  // WriteConsoleW may write fewer characters than asked, so the text advances by `written`. A
  // failed call drops the rest.
  while (!text.empty()) {
    const std::size_t chunk = std::min(text.size(), kConsoleChunkChars);
    DWORD written = 0;
    if (!::WriteConsoleW(m_handle, text.data(), static_cast<DWORD>(chunk), &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

void ConsoleStream::Write(std::string_view text) const {
  if (m_handle == nullptr || m_handle == INVALID_HANDLE_VALUE || text.empty()) return;
  if (!m_console) {
    WriteAll(m_handle, text.data(), text.size());
    return;
  }
  // The program's own texts are valid UTF-8; a device's odd bytes were made
  // wide texts long before.
  const std::optional<std::wstring> wide = Utf8ToWide(text);
  // Text that is not valid UTF-8 is shown as a single U+FFFD in place of the whole text.
  Write(wide ? std::wstring_view(*wide) : std::wstring_view(L"\uFFFD"));
}

void ConsoleStream::Line(std::wstring_view text) const {
  // The line end is appended before writing, so the text and its line end go out in one Write.
  Write(std::wstring(text) + L"\n");
}

const ConsoleStream& StandardOutput() {
  // A function-local static fetches the handle once, on the first call, and every later caller
  // shares that stream.
  static const ConsoleStream stream(STD_OUTPUT_HANDLE);
  return stream;
}

const ConsoleStream& StandardError() {
  static const ConsoleStream stream(STD_ERROR_HANDLE);
  return stream;
}

namespace {

// A person types the password at the console: it is asked for on standard
// error, not echoed, and read as UTF-16 whatever the console's code page.
std::string ReadConsolePassword(HANDLE input, DWORD mode, std::size_t maxBytes) {
  // The prompt goes to standard error, so standard output holds only results.
  StandardError().Write(std::wstring_view(L"Password: "));
  ::SetConsoleMode(input, (mode | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::wstring typed;
  wchar_t c = 0;
  // The bound counts UTF-16 units typed, so the UTF-8 result can be longer than maxBytes when
  // non-ASCII characters are typed.
  while (typed.size() < maxBytes) {
    DWORD read = 0;
    // Characters are read one at a time, and the line end stays in the returned text.
    if (!::ReadConsoleW(input, &c, 1, &read, nullptr) || read == 0) break;
    typed.push_back(c);
    if (c == L'\n') break;
  }
  ::SetConsoleMode(input, mode);
  // Echo was off, so the typed Enter did not move the cursor; this ends the prompt's line.
  StandardError().Write(std::wstring_view(L"\n"));
  std::string bytes = WideToUtf8(typed);
  ::SecureZeroMemory(&typed[0], typed.size() * sizeof(wchar_t));
  return bytes;
}

}  // namespace

std::string ReadStandardInputLine(std::size_t maxBytes) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  std::string bytes;
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return bytes;
  DWORD mode = 0;
  // A successful GetConsoleMode marks a console, which gets the prompt and no echo; anything else
  // is read as raw bytes.
  if (::GetConsoleMode(input, &mode)) return ReadConsolePassword(input, mode, maxBytes);
  char c = 0;
  // One byte at a time, so nothing past the line is taken from a pipe that
  // a script may still read from.
  while (bytes.size() < maxBytes) {
    DWORD read = 0;
    if (!::ReadFile(input, &c, 1, &read, nullptr) || read == 0) break;
    bytes.push_back(c);
    if (c == '\n') break;
  }
  return bytes;
}

std::optional<std::wstring> EnvironmentValue(const wchar_t* name) {
  // The first call, with no buffer, returns the size needed with the terminator; it returns 0 when
  // the variable is not set or the call fails.
  const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, &value[0], needed);
  // The second call returns the length without the terminator, for example 4 needed and 3 written
  // for "abc". A value that grew between the two calls gives length >= needed, and then nothing is
  // returned.
  if (length >= needed) return std::nullopt;
  value.resize(length);
  return value;
}

std::optional<std::string> ReadFileBytes(const std::wstring& path, std::size_t maxBytes) {
  // Other readers and writers may keep the file open meanwhile. A read error at any point returns
  // nothing rather than the bytes read so far.
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  // Reads in 64 KiB blocks and keeps at most maxBytes + 1 bytes. With maxBytes 100 and a 200-byte
  // file, the first block appends min(200, 101) = 101 bytes, and the loop ends because 101 > 100.
  while (bytes.size() <= maxBytes) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    bytes.append(buffer.data(), std::min<std::size_t>(read, maxBytes + 1 - bytes.size()));
  }
  return bytes;
}

bool WriteFileBytes(const std::wstring& path, std::string_view bytes) {
  FileHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid() && WriteAll(file.get(), bytes.data(), bytes.size());
}

}  // namespace tessaly::cli
