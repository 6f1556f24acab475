// The program under test: a copy of Tessaly.exe, its three device libraries
// and its Skin folder in a fresh temporary folder (so every test has its own
// Account.ini beside the program), and the processes started from that copy.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::e2e {

// The folder of the running test executable, with a closing backslash: the
// build's bin folder, where Tessaly.exe and the helper programs are.
std::wstring TestProgramFolder();

class Workspace {
 public:
  // Copies the program from the folder of the running test executable.
  Workspace();
  // Ends every process still running from the copy, then removes the folder.
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // False when the folder or a copy could not be made; error() says why.
  bool ok() const { return m_error.empty(); }
  const std::wstring& error() const { return m_error; }
  const std::wstring& folder() const { return m_folder; }
  std::wstring ExePath() const { return m_folder + L"Tessaly.exe"; }
  std::wstring FilePath(const std::wstring& name) const { return m_folder + name; }

  // Writes Account.ini beside the program with exactly `content`.
  bool WriteAccountIni(const std::string& content) const;
  // SEARCHTYPE/TYPE of Account.ini as text; empty when there is no file or key.
  std::optional<std::wstring> StoredSearchType() const;

  // Ids of the running processes whose image is this copy's Tessaly.exe.
  std::vector<DWORD> RunningProgramIds() const;
  void EndRunningPrograms() const;

 private:
  std::wstring m_folder;
  std::wstring m_error;
};

class TessalyProcess {
 public:
  // Starts the copy with the command line "<quoted exe path>", followed by a
  // blank and `tail` when `tail` is not empty. Null when it could not start.
  static std::unique_ptr<TessalyProcess> Launch(const Workspace& workspace, const std::wstring& tail);
  // Opens a running instance by id (one the program started itself).
  static std::unique_ptr<TessalyProcess> Open(DWORD pid);
  ~TessalyProcess();
  TessalyProcess(const TessalyProcess&) = delete;
  TessalyProcess& operator=(const TessalyProcess&) = delete;

  DWORD pid() const { return m_pid; }
  HANDLE handle() const { return m_process; }
  bool Running() const;
  bool WaitForExit(DWORD timeoutMs) const;
  // The exit code; STILL_ACTIVE while the process runs.
  DWORD ExitCode() const;
  // The main window once it exists, or null after `timeoutMs`.
  HWND WaitForMainWindow(DWORD timeoutMs) const;

 private:
  TessalyProcess(DWORD pid, HANDLE process) : m_pid(pid), m_process(process) {}
  DWORD m_pid;
  HANDLE m_process;
};

// The main window of process `pid`: a visible top-level dialog titled
// "Tessaly" holding the device list (1000). Null when there is none.
HWND FindMainWindow(DWORD pid);
// Top-level windows of process `pid` of window class `className`.
std::vector<HWND> TopLevelWindowsOf(DWORD pid, const std::wstring& className);
// Top-level dialog-class windows ("#32770") of process `pid`, visible or not.
std::vector<HWND> DialogWindowsOf(DWORD pid);
// Text of any window, also of another process (WM_GETTEXT, which Wine and
// Windows carry across processes).
std::wstring WindowTextOf(HWND window);

}  // namespace tessaly::e2e
