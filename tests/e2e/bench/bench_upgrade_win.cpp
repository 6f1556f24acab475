// tessaly_bench_upgrade.exe: the Windows side of tools/bench-upgrade.
// Starts a copy of Tessaly.exe in New mode, searches, selects the device at
// <ip>, and upgrades it with <package> through the upgrade panel, watching
// from outside: when the bar reached 50 (the whole package sent) and when
// the upgrade ended, and the program's working set before and during the
// upload. Prints key=value lines.
//   tessaly_bench_upgrade.exe <device ip> <package path>
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "res/resource.h"
#include "tests/e2e/discovery_network.h"
#include "tests/e2e/driver/mouse_win.h"
#include "tests/e2e/driver/tessaly_process_win.h"
#include "tests/e2e/driver/tessaly_window_win.h"
#include "tests/e2e/driver/wait_win.h"

using namespace tessaly::e2e;

namespace {

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kStepTimeoutMs = 20000;
constexpr DWORD kUpgradeTimeoutMs = 300000;
constexpr DWORD kPollMs = 10;
constexpr int kUploadDone = 50;  // the bar once the whole package has left

std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

SIZE_T WorkingSet(HANDLE process, bool peak) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
  return peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
}

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tessaly_bench_upgrade.exe <device ip> <package path>\n");
    return 2;
  }
  const std::wstring ip = Wide(argv[1]);
  const std::wstring package = Wide(argv[2]);

  Workspace workspace;
  if (!workspace.ok() || !workspace.WriteAccountIni("[SEARCHTYPE]\r\nTYPE=1\r\n")) return Fail("no program copy");
  std::unique_ptr<TessalyProcess> process = TessalyProcess::Launch(workspace, L"");
  HWND main = process ? process->WaitForMainWindow(kStartTimeoutMs) : nullptr;
  if (main == nullptr) return Fail("Tessaly.exe did not start");
  TessalyWindow window(main, process->handle());

  window.Command(IDC_SEARCH);
  int row = -1;
  WaitUntil(
      [&] {
        const RemoteListView list = window.List();
        for (int i = 0, count = list.RowCount(); i < count && row < 0; ++i) {
          if (list.Text(i, kIp) == ip) row = i;
        }
        return row >= 0;
      },
      kStepTimeoutMs);
  if (row < 0) return Fail("the device was not listed");
  if (HWND waitDialog = window.WaitDialog()) TessalyWindow::CancelWaitDialog(waitDialog);
  WaitUntil([&] { return window.WaitDialog() == nullptr && ::IsWindowEnabled(main); }, kStepTimeoutMs);
  const std::optional<POINT> point = window.List().RowPoint(row);
  if (!point) return Fail("the row has no position");
  ClickAt(*point);
  // The row counts as selected once the main window's IP field shows the device's address.
  if (!WaitUntil([&] { return window.Address(IDC_IP) == ip; }, kStepTimeoutMs)) return Fail("the row was not selected");

  window.Command(IDC_TAB_UPGRADE);
  HWND panel = nullptr;
  // The upgrade panel is taken to be the first child of the main window with the standard dialog
  // class.
  WaitUntil([&] { return (panel = ::FindWindowExW(main, nullptr, L"#32770", nullptr)) != nullptr; }, kStepTimeoutMs);
  if (panel == nullptr) return Fail("no upgrade panel");
  auto control = [&](UINT id) { return ::GetDlgItem(panel, static_cast<int>(id)); };
  ::SendMessageW(control(IDC_UPG_FILE_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(package.c_str()));
  ::SendMessageW(control(IDC_UPG_PASSWORD), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"admin"));
  ::Sleep(500);  // let the program settle before the clock starts

  // This baseline is read after the half-second settle, so it excludes whatever the click itself
  // allocates.
  const SIZE_T before = WorkingSet(process->handle(), false);
  SIZE_T peak = before;
  const double start = NowMs();
  double uploadEnd = -1;
  ::PostMessageW(panel, WM_COMMAND, MAKEWPARAM(IDC_UPG_UPGRADE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control(IDC_UPG_UPGRADE)));
  // Every 10 ms this reads the bar, samples the working set until the upload is over, and reports
  // the end once the panel has emptied its file path field.
  const bool ended = WaitUntil(
      [&] {
        const int bar = static_cast<int>(::SendMessageW(control(IDC_UPG_PROGRESS), PBM_GETPOS, 0, 0));
        // Sampling stops on the first poll where the bar is 50 or more. If the bar jumps from 40
        // to 60 between polls, the upload end is recorded at that later poll, up to 10 ms late.
        if (uploadEnd < 0) {
          peak = std::max(peak, WorkingSet(process->handle(), false));
          if (bar >= kUploadDone) uploadEnd = NowMs() - start;
        }
        return WindowTextOf(control(IDC_UPG_FILE_PATH)).empty();
      },
      kUpgradeTimeoutMs, kPollMs);
  // upload_ms stays -1 when the bar never reached 50 before the end or the timeout.
  std::printf("ended=%d\nupload_ms=%.0f\nupgrade_ms=%.0f\n", ended ? 1 : 0, uploadEnd, NowMs() - start);
  // Working sets print in KiB; a failed memory query reads as 0 and so never raises the upload
  // peak.
  std::printf("working_set_before_kib=%lu\nworking_set_upload_peak_kib=%lu\npeak_working_set_kib=%lu\n",
              static_cast<unsigned long>(before / 1024), static_cast<unsigned long>(peak / 1024),
              static_cast<unsigned long>(WorkingSet(process->handle(), true) / 1024));
  std::printf("message_box=%d\n", window.MessageBoxWindow() != nullptr ? 1 : 0);
  window.Close();
  // The program gets ten seconds to close on its own before it is killed; the exit status still
  // reflects only whether the upgrade ended.
  if (!process->WaitForExit(10000)) ::TerminateProcess(process->handle(), 1);
  return ended ? 0 : 1;
}
