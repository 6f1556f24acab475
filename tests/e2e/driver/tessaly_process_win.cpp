// Copies of the program in temporary folders, and its processes.
#include "tests/e2e/driver/tessaly_process_win.h"

#include <tlhelp32.h>

#include "res/resource.h"
#include "tests/e2e/driver/wait_win.h"

namespace tessaly::e2e {

namespace {

constexpr const wchar_t* kProgramFiles[] = {L"Tessaly.exe", L"ZIZIDErovir.dll", L"VUDozodUvezaz.dll",
                                            L"KELNETClient.dll"};
constexpr const wchar_t* kSkinFolder = L"Skin";
constexpr DWORD kEndWaitMs = 5000;
constexpr DWORD kMessageTimeoutMs = 5000;

std::wstring LowerCase(std::wstring text) {
  ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

bool CopyFolder(const std::wstring& from, const std::wstring& to) {
  // CreateDirectoryW fails when `to` already exists, so the copy only goes into a new folder.
  if (!::CreateDirectoryW(to.c_str(), nullptr)) return false;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((from + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    std::wstring name = found.cFileName;
    // A continue in a do-while jumps to the loop condition, so FindNextFileW still moves on to the
    // next entry.
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The call comes before `&& ok` so that every entry is still tried after a failure; the
      // result only records that one failed.
      ok = CopyFolder(from + L"\\" + name, to + L"\\" + name) && ok;
    } else {
      // TRUE makes CopyFileW fail rather than overwrite a file that is already there.
      ok = ::CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), TRUE) && ok;
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return ok;
}

void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // The walk is depth-first, so each folder is emptied before RemoveDirectoryW is called on
        // it; failures are ignored.
        RemoveFolder(path);
      } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

std::wstring ImagePath(HANDLE process) {
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  // On entry `size` is the buffer length; on success it holds the number of characters written,
  // without the null.
  if (!::QueryFullProcessImageNameW(process, 0, path, &size)) return {};
  return std::wstring(path, size);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  // Class names are cut to 63 characters by the 64-character buffer.
  return name;
}

}  // namespace

std::wstring TestProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text = path;
  // Keeps everything up to and including the last backslash: "C:\bin\e2e.exe" gives "C:\bin\";
  // with no backslash, npos + 1 wraps to 0 and the result is empty.
  return text.substr(0, text.find_last_of(L'\\') + 1);
}

Workspace::Workspace() {
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  static int counter = 0;
  // Process id plus a counter give each Workspace of a run its own folder, for example
  // "<temp>tessaly-e2e-4242-1\".
  m_folder = std::wstring(temp) + L"tessaly-e2e-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
             std::to_wstring(++counter) + L"\\";
  // A folder left behind by an earlier run with the same id and counter is removed first; substr
  // drops the closing backslash that RemoveFolder does not expect.
  RemoveFolder(m_folder.substr(0, m_folder.size() - 1));
  if (!::CreateDirectoryW(m_folder.c_str(), nullptr)) {
    m_error = L"cannot create " + m_folder;
    return;
  }
  const std::wstring source = TestProgramFolder();
  for (const wchar_t* name : kProgramFiles) {
    // TRUE refuses to overwrite; the first file that fails stops the copy and is named in m_error.
    if (!::CopyFileW((source + name).c_str(), (m_folder + name).c_str(), TRUE)) {
      m_error = L"cannot copy " + source + name;
      return;
    }
  }
  // A failed Skin copy sets m_error, but the files copied so far stay in the folder.
  if (!CopyFolder(source + kSkinFolder, m_folder + kSkinFolder)) m_error = L"cannot copy the Skin folder";
}

Workspace::~Workspace() {
  // Running processes are ended first because Windows will not delete the image file of a running
  // process, which would leave the folder behind.
  EndRunningPrograms();
  RemoveFolder(m_folder.substr(0, m_folder.size() - 1));
}

bool Workspace::WriteAccountIni(const std::string& content) const {
  // CREATE_ALWAYS empties an existing file; the bytes of `content` are written as given, with no
  // change of encoding.
  HANDLE file = ::CreateFileW(FilePath(L"Account.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  ::CloseHandle(file);
  return ok && written == content.size();
}

std::optional<std::wstring> Workspace::StoredSearchType() const {
  const std::wstring path = FilePath(L"Account.ini");
  // No file gives nullopt; a file without the section or key gives an empty string through the L""
  // default; values are cut to 63 characters.
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  wchar_t value[64] = {};
  ::GetPrivateProfileStringW(L"SEARCHTYPE", L"TYPE", L"", value, 64, path.c_str());
  return std::wstring(value);
}

std::vector<DWORD> Workspace::RunningProgramIds() const {
  std::vector<DWORD> ids;
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  const std::wstring exe = LowerCase(ExePath());
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    // The snapshot's base name is a cheap first filter; the full image path then separates this
    // copy from instances started from other folders.
    if (LowerCase(entry.szExeFile) != L"tessaly.exe") continue;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    DWORD code = 0;
    // A process that has already exited but still shows in the snapshot is skipped by the
    // STILL_ACTIVE check.
    if (LowerCase(ImagePath(process)) == exe && ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE) {
      ids.push_back(entry.th32ProcessID);
    }
    ::CloseHandle(process);
  }
  ::CloseHandle(snapshot);
  return ids;
}

void Workspace::EndRunningPrograms() const {
  for (DWORD pid : RunningProgramIds()) {
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) continue;
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, kEndWaitMs);
    ::CloseHandle(process);
  }
}

std::unique_ptr<TessalyProcess> TessalyProcess::Launch(const Workspace& workspace, const std::wstring& tail) {
  const std::wstring exe = workspace.ExePath();
  std::wstring commandLine = L"\"" + exe + L"\"";
  // Example: with tail "/x" the command line is "\"<folder>Tessaly.exe\" /x".
  if (!tail.empty()) commandLine += L" " + tail;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The command line is passed as a writable buffer, which CreateProcessW requires; the working
  // folder is the workspace, so files the program opens by relative name land there.
  if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workspace.folder().c_str(), &startup, &info)) {
    return nullptr;
  }
  ::CloseHandle(info.hThread);
  // Only the process handle is kept; the thread handle is closed because nothing here uses it.
  return std::unique_ptr<TessalyProcess>(new TessalyProcess(info.dwProcessId, info.hProcess));
}

std::unique_ptr<TessalyProcess> TessalyProcess::Open(DWORD pid) {
  // PROCESS_ALL_ACCESS includes the memory rights that RemoteMemory needs for list and dialog
  // messages.
  HANDLE process = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  if (process == nullptr) return nullptr;
  return std::unique_ptr<TessalyProcess>(new TessalyProcess(pid, process));
}

TessalyProcess::~TessalyProcess() { ::CloseHandle(m_process); }

bool TessalyProcess::Running() const { return ExitCode() == STILL_ACTIVE; }

bool TessalyProcess::WaitForExit(DWORD timeoutMs) const {
  return ::WaitForSingleObject(m_process, timeoutMs) == WAIT_OBJECT_0;
}

DWORD TessalyProcess::ExitCode() const {
  DWORD code = 0;
  // A failed query gives 0xFFFFFFFF, which differs from STILL_ACTIVE, so Running() reports false.
  if (!::GetExitCodeProcess(m_process, &code)) return 0xFFFFFFFFu;
  return code;
}

HWND TessalyProcess::WaitForMainWindow(DWORD timeoutMs) const {
  HWND found = nullptr;
  // The wait also stops once the process has exited, and `found` is then null.
  WaitUntil([&] { return (found = FindMainWindow(m_pid)) != nullptr || !Running(); }, timeoutMs);
  return found;
}

namespace {
struct WindowSearch {
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOf(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == search->pid) search->found.push_back(window);
  // TRUE keeps EnumWindows going over every top-level window.
  return TRUE;
}
}  // namespace

std::vector<HWND> TopLevelWindowsOf(DWORD pid, const std::wstring& className) {
  WindowSearch search{pid, {}};
  ::EnumWindows(&CollectWindowOf, reinterpret_cast<LPARAM>(&search));
  std::vector<HWND> matching;
  for (HWND window : search.found) {
    // The class comparison is exact and case-sensitive.
    if (ClassOf(window) == className) matching.push_back(window);
  }
  return matching;
}

std::vector<HWND> DialogWindowsOf(DWORD pid) { return TopLevelWindowsOf(pid, L"#32770"); }

HWND FindMainWindow(DWORD pid) {
  for (HWND window : DialogWindowsOf(pid)) {
    // All three tests together set the main window apart from the process's other dialogs, such as
    // message boxes and the wait dialog.
    if (::IsWindowVisible(window) && ::GetDlgItem(window, IDC_LIST_DEVICES) != nullptr &&
        WindowTextOf(window) == L"Tessaly") {
      return window;
    }
  }
  return nullptr;
}

std::wstring WindowTextOf(HWND window) {
  DWORD_PTR length = 0;
  // SMTO_ABORTIFHUNG with a time limit turns a hung program into an empty result instead of a
  // blocked test.
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length)) return {};
  // One extra character leaves room for the null that WM_GETTEXT writes; the string is then cut to
  // the number of characters copied.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             kMessageTimeoutMs, &copied)) {
    return {};
  }
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

}  // namespace tessaly::e2e
