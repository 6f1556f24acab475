// The console's upgrade: web check, engine, progress text.
#include "cli/console_upgrade_win.h"

#include <mutex>

#include "cli/console_io_win.h"
#include "cli/progress_text.h"
#include "netconfig/ansi_text_win.h"
#include "upgrade/library_transports_win.h"
#include "upgrade/package_name.h"
#include "upgrade/upgrade_engine_win.h"

namespace tessaly::cli {

namespace {

// Longest the console waits for the worker to stop after its outcome.
constexpr DWORD kWorkerStopMs = 5000;

// Draws the progress on standard error and hands the outcome to the waiting
// console thread.
class ConsoleUpgradeSink : public UpgradeSink {
 public:
  ConsoleUpgradeSink()
      : m_progress(StandardError().IsConsole() ? ProgressStyle::kConsoleBar : ProgressStyle::kPlainLines),
        m_finished(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~ConsoleUpgradeSink() override {
    if (m_finished != nullptr) ::CloseHandle(m_finished);
  }
  ConsoleUpgradeSink(const ConsoleUpgradeSink&) = delete;
  ConsoleUpgradeSink& operator=(const ConsoleUpgradeSink&) = delete;

  void UpgradeStarted() override { ShowProgress(0); }
  void ShowProgress(int percent) override {
    std::lock_guard<std::mutex> lock(m_lock);
    StandardError().Write(m_progress.Update(percent));
  }
  void Finish(const UpgradeOutcome& outcome) override {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      StandardError().Write(m_progress.Finish());
      m_outcome = outcome;
    }
    ::SetEvent(m_finished);
  }

  // Waits for Finish (the transports end by themselves: every wait of theirs
  // is bounded) and returns its outcome.
  UpgradeOutcome WaitForOutcome() {
    ::WaitForSingleObject(m_finished, INFINITE);
    std::lock_guard<std::mutex> lock(m_lock);
    return m_outcome;
  }
  bool created() const { return m_finished != nullptr; }

 private:
  std::mutex m_lock;
  ProgressText m_progress;
  HANDLE m_finished;
  UpgradeOutcome m_outcome;
};

}  // namespace

SendOutcome RunUpgrade(const ConsoleDevice& device, const UpgradeVerdict& verdict, const std::wstring& file,
                       const std::wstring& user, const std::wstring& password) {
  if (verdict.needsWebCheck) {
    NetworkChangeEngine web;
    const SelectedDevice selected{device.fields.ip, device.fields.httpPort, device.fields.mac, device.fields.typeText,
                                  device.fields.typeCode};
    if (web.CheckWebAuthority(selected, user, password) != WebAuthority::kAccepted) {
      return {L"Password error!", ExitStatus::kRefusedCredentials};
    }
  }
  if (verdict.transport == UpgradeTransportKind::kKel && !PackageFitsFirmware(file, device.fields.firmware)) {
    return {L"Upgrade package error!", ExitStatus::kBadInput};
  }
  UpgradeJob job;
  job.deviceIp = SystemAnsiText(device.fields.ip);
  job.devicePort = SystemAnsiText(device.fields.httpPort);
  job.typeCode = TypeCodeOf(device);
  job.packagePath = file;
  job.userName = SystemAnsiText(user);
  job.password = SystemAnsiText(password);

  auto sink = std::make_shared<ConsoleUpgradeSink>();
  if (!sink->created()) return {L"Upload file failed!", ExitStatus::kFailure};
  UpgradeEngine engine;
  RegisterDeviceLibraryTransports(engine, UpgradeLibraryCalls{});
  if (!engine.Start(verdict.transport, job, sink)) return {L"the device is upgrading!!", ExitStatus::kFailure};
  const UpgradeOutcome outcome = sink->WaitForOutcome();
  engine.Stop(kWorkerStopMs);
  if (outcome.result == 0) return {L"", ExitStatus::kSuccess};
  // A failure always says why; a transport that gives no text still failed.
  if (outcome.message.empty()) return {L"Upgrade fail!", ExitStatus::kFailure};
  return {outcome.message, ExitStatusOfWindowText(outcome.message)};
}

}  // namespace tessaly::cli
