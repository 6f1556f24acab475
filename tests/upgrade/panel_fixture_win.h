// The upgrade panel in a modeless New-mode main window, for the panel tests:
// scripted stream transports, the engine's device SDK and KEL transports on
// fake library functions, a package
// file whose name the KEL check reads, a loopback web interface for the
// account check, and message boxes recorded instead of shown.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/message_pump_win.h"
#include "tests/http_client/loopback_server_win.h"
#include "tests/modify/modify_fixture.h"
#include "tests/upgrade/fake_upgrade_libraries_win.h"
#include "upgrade/stream_outcome.h"

namespace upgrade_panel_test {

using modify_test::Ip;
using tessaly::UpgradeTransportKind;

// What the scripted transports did, shared with the test thread.
struct Script {
  std::vector<int> progress{10, 30, 50};  // shown in order after the start
  int result = tessaly::kStreamOk;
  tessaly::StreamKind kind = tessaly::StreamKind::kPlain;
  bool holdUntilReleased = false;  // waits (stop-aware) for `released`
  bool ignoresStop = false;        // blocks without looking at the stop request
  bool reportAfterStop = false;    // reports twenty more values once stopped
  bool floodUntilStop = false;     // reports progress without pause until stopped
  std::atomic<bool> released{false};
  std::atomic<bool> sawStop{false};
  std::atomic<int> runs{0};
  std::vector<UpgradeTransportKind> kinds;  // which transport ran, in order (test thread reads after the run)
  tessaly::UpgradeJob lastJob;
};

class ScriptedTransport : public tessaly::UpgradeTransport {
 public:
  ScriptedTransport(Script& script, UpgradeTransportKind kind) : m_script(script), m_kind(kind) {}
  tessaly::UpgradeOutcome Run(const tessaly::UpgradeJob& job, tessaly::WorkerControl& control,
                              tessaly::UpgradeSink& sink) override {
    ++m_script.runs;
    m_script.kinds.push_back(m_kind);
    m_script.lastJob = job;
    sink.UpgradeStarted();
    for (int value : m_script.progress) sink.ShowProgress(value);
    if (m_script.ignoresStop) ::Sleep(5000);
    for (int value = 0; m_script.floodUntilStop && control.Running(); value = (value + 1) % 50) sink.ShowProgress(value);
    while (m_script.holdUntilReleased && !m_script.released && control.Pause(10)) {
    }
    if (!control.Running()) m_script.sawStop = true;
    for (int i = 0; m_script.reportAfterStop && !control.Running() && i < 20; ++i) {
      sink.ShowProgress(77);
      ::Sleep(5);
    }
    return tessaly::StreamOutcome(m_script.kind, m_script.result);
  }

 private:
  Script& m_script;
  UpgradeTransportKind m_kind;
};

// A package file that exists, in a folder of its own so that its name is
// exactly the one the KEL check reads.
class PackageFile {
 public:
  explicit PackageFile(const wchar_t* name = L"ABC_V2_x.bin") {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tessaly-panel-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder_.c_str(), nullptr);
    path_ = folder_ + L"\\" + name;
    const HANDLE file = ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, "firmware", 8, &written, nullptr);
    ::CloseHandle(file);
  }
  ~PackageFile() {
    ::DeleteFileW(path_.c_str());
    ::RemoveDirectoryW(folder_.c_str());
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring folder_;
  std::wstring path_;
};

// A device web interface that accepts the account, or refuses it.
inline std::unique_ptr<loopback::TcpServer> WebInterface(bool accepts) {
  return std::make_unique<loopback::TcpServer>([accepts](SOCKET client, const std::string&) {
    loopback::SendAll(client, accepts ? "HTTP/1.1 200 OK\r\n\r\nOK\r\n" : "HTTP/1.1 401 Unauthorized\r\n\r\n");
  });
}

class PanelTest : public modify_test::ModifyTest {
 protected:
  void SetUp() override {
    ModifyTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(CreateWindowInMode(L"1"));
    for (auto kind : {UpgradeTransportKind::kPlainStream, UpgradeTransportKind::kWebTrackedStream,
                      UpgradeTransportKind::kPingTrackedStream}) {
      panel().m_engine.SetTransport(kind, [this, kind] { return std::make_unique<ScriptedTransport>(script, kind); });
    }
    Fakes().Reset();
    panel().UseLibraryCalls(Fakes().Calls());
    web = WebInterface(true);
    SelectType(L"300");
  }
  void TearDown() override {
    script.released = true;
    Fakes().Release();
    ModifyTest::TearDown();
  }
  CDlgUpgrade& panel() { return dialog.m_upgradeDialog; }
  HWND Control(UINT id) { return panel().GetDlgItem(id); }
  std::wstring Text(UINT id) { return WindowText(Control(id)); }
  int BarPosition() { return static_cast<int>(::SendMessageW(Control(IDC_UPG_PROGRESS), PBM_GETPOS, 0, 0)); }
  // Selects a device of `type` at 127.0.0.1 whose web interface is `web`.
  void SelectType(const std::wstring& type, const std::wstring& firmware = L"V2.1+ABC") {
    modify_test::Device device;
    device.type = type;
    device.httpPort = std::to_wstring(web->port());
    SelectDevice(device);
    dialog.m_strDevIp = L"127.0.0.1";
    dialog.m_strDevFirmware = firmware;
  }
  // Types the panel's fields, as a user would.
  void Fill(const std::wstring& path, const std::wstring& user = L"admin", const std::wstring& password = L"admin") {
    panel().SetDlgItemText(IDC_UPG_FILE_PATH, path);
    panel().SetDlgItemText(IDC_UPG_USERNAME, user);
    panel().SetDlgItemText(IDC_UPG_PASSWORD, password);
  }
  // Presses Upgrade and returns the boxes it showed.
  std::vector<std::wstring> Press() {
    const std::size_t before = boxes.boxes.size();
    panel().OnUpgrade();
    return BoxesSince(before);
  }
  std::vector<std::wstring> BoxesSince(std::size_t before) {
    std::vector<std::wstring> shown;
    for (std::size_t i = before; i < boxes.boxes.size(); ++i) shown.push_back(boxes.boxes[i].text);
    return shown;
  }
  // Runs this thread's messages until a box comes; the boxes since `before`.
  std::vector<std::wstring> BoxesAfter(std::size_t before) {
    PumpUntil([&] { return boxes.boxes.size() > before; });
    return BoxesSince(before);
  }
  // Runs this thread's messages for a moment (for what must not happen);
  // the boxes they showed.
  std::vector<std::wstring> Settle() {
    const std::size_t before = boxes.boxes.size();
    PumpUntil([] { return false; }, 200);
    return BoxesSince(before);
  }
  // The calls the fake libraries recorded.
  std::vector<std::string> Calls() { return Fakes().State().calls; }
  bool WaitForRuns(int runs) {
    return PumpUntil([&] { return script.runs >= runs; });
  }
  // The upgrade started has delivered its outcome.
  bool WaitForEnd() {
    return PumpUntil([&] { return dialog.m_bUpgradeBusy == 0 && dialog.m_bUpgrading == 0 && script.runs > 0; });
  }

  using Texts = std::vector<std::wstring>;
  Script script;
  PackageFile package;
  std::unique_ptr<loopback::TcpServer> web;
};

}  // namespace upgrade_panel_test
