// The http open command of the prefix, pointed at the recorder for a while.
#include "tests/e2e/driver/url_handler_win.h"

#include <windows.h>

#include "tests/e2e/driver/tessaly_process_win.h"

namespace tessaly::e2e {

namespace {

// The default value of this key is the command line the shell runs to open an http address, with
// %1 replaced by the address.
const wchar_t kCommandKey[] = L"http\\shell\\open\\command";
const wchar_t kDdeKey[] = L"http\\shell\\open\\ddeexec";

// Creates the key when it is missing and writes `command` as its default value. The byte count
// includes the terminating null, so 10 characters give 22 bytes. Returns false when the key cannot
// be opened or the value cannot be written.
bool SetCommand(const std::wstring& command) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, kCommandKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  LONG result = ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                 static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

}  // namespace

UrlRecorder::UrlRecorder() {
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  // The process id in the name keeps the logs of test programs running at the same time apart, and
  // deleting the file first means Opened sees only this recorder's addresses.
  m_log = std::wstring(temp) + L"tessaly-e2e-urls-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
  ::DeleteFileW(m_log.c_str());

  wchar_t previous[1024] = {};
  // RegQueryValueW takes the buffer size in bytes, here 2048. A longer previous command makes the
  // query fail, and it then counts as no previous command.
  LONG size = sizeof previous;
  m_hadPrevious = ::RegQueryValueW(HKEY_CLASSES_ROOT, kCommandKey, previous, &size) == ERROR_SUCCESS;
  m_previous = previous;
  // A DDE verb would be tried before the command.
  ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kDdeKey);
  // The recorder receives the log path and the address as two quoted arguments. m_ok reports only
  // whether this command was written.
  m_ok = SetCommand(L"\"" + TestProgramFolder() + L"tessaly_url_recorder.exe\" \"" + m_log + L"\" \"%1\"");
}

// The ddeexec key deleted in the constructor is not put back here.
UrlRecorder::~UrlRecorder() {
  if (m_hadPrevious) {
    SetCommand(m_previous);
  } else {
    ::RegDeleteKeyW(HKEY_CLASSES_ROOT, kCommandKey);
  }
  ::DeleteFileW(m_log.c_str());
}

// Reads the whole log, sharing write access so a recorder that is still appending does not block
// the read, and splits it on '\n'. Empty lines are dropped, so a trailing newline adds no empty
// entry, and a missing log gives an empty list.
std::vector<std::wstring> UrlRecorder::Opened() const {
  std::vector<std::wstring> lines;
  HANDLE file = ::CreateFileW(m_log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lines;
  std::string bytes;
  char chunk[4096];
  DWORD read = 0;
  while (::ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  ::CloseHandle(file);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    std::wstring wide(line.begin(), line.end());  // addresses are ASCII
    if (!wide.empty()) lines.push_back(wide);
    start = end + 1;
  }
  return lines;
}

}  // namespace tessaly::e2e
