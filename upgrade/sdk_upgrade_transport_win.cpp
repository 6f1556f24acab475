// The device SDK transport: a library session of its own, logged in with the
// job's account. The library's events (the login's answer, the upgrade's
// progress and end, a lost connection) are queued by the callback and taken
// up on the engine's worker thread, which moves through the path's steps
// from them and logs the session out before it returns.
#include <cstdint>

#include "core/field_integer.h"
#include "core/type_codes.h"
#include "netconfig/ansi_text_win.h"
#include "netconfig/login_records_win.h"
#include "upgrade/library_transports_win.h"

using tessaly::PanelReset;
using tessaly::UpgradeOutcome;

namespace {

constexpr int kFinishedPercent = 100;

struct SdkEventRecord {
  DeviceEvent event = DeviceEvent::Disconnected;
  std::int32_t percent = 0;  // UpgradeProgress only
  bool Final() const { return event != DeviceEvent::UpgradeProgress; }
};
using SdkEvents = LibraryEvents<SdkEventRecord>;

// The session's event callback, on the library's thread: queue and return.
void __stdcall QueueSdkEvent(std::int32_t, std::int32_t eventCode, void* data, void* user) {
  try {
    auto* events = static_cast<SdkEvents*>(user);
    if (events == nullptr) return;
    SdkEventRecord record;
    record.event = static_cast<DeviceEvent>(eventCode);
    switch (record.event) {
      case DeviceEvent::UpgradeProgress:
        if (data != nullptr) record.percent = *static_cast<const std::int32_t*>(data);
        break;
      case DeviceEvent::Disconnected:
      case DeviceEvent::UpgradeFinished:
      case DeviceEvent::UpgradeFailed:
      case DeviceEvent::LoginAccepted:
      case DeviceEvent::LoginRefused:
        break;
      default:
        return;
    }
    events->Push(record);
  } catch (...) {
  }
}

UpgradeOutcome Outcome(int result, const PanelReset& reset, const wchar_t* message) {
  UpgradeOutcome outcome;
  outcome.result = result;
  outcome.reset = reset;
  outcome.message = message;
  outcome.order = tessaly::MessageOrder::kResetFirst;
  return outcome;
}

// The end of an upgrade the library took on: both flags down, both fields
// emptied; the bar at 0 when it failed.
PanelReset UpgradeOver(bool failed) {
  PanelReset reset;
  reset.clearUpgrading = true;
  reset.clearBusy = true;
  reset.clearPathAndPassword = true;
  reset.barToZero = failed;
  return reset;
}

PanelReset LoginRefused() {
  PanelReset reset;
  reset.clearUpgrading = true;
  reset.clearBusy = true;
  reset.clearPassword = true;
  return reset;
}

class SdkUpgradeTransport : public tessaly::UpgradeTransport {
 public:
  explicit SdkUpgradeTransport(const UpgradeLibraryCalls& calls) : m_calls(calls) {}

  UpgradeOutcome Run(const tessaly::UpgradeJob& job, tessaly::WorkerControl& control,
                     tessaly::UpgradeSink& sink) override {
    // The callback's user data: alive until the logout has returned (and
    // never freed when the worker is ended inside the library).
    const auto events = std::make_shared<SdkEvents>();
    LoginRecordSource source;
    source.address = job.deviceIp;
    source.port = tessaly::ReadFieldInteger(std::wstring(job.devicePort.begin(), job.devicePort.end()));
    source.userName = job.userName;
    source.password = job.password;
    source.userData = events.get();
    source.callback = &QueueSdkEvent;
    source.loginFlag = tessaly::SdkUpgradeLoginFlag(job.typeCode) == 1;
    DeviceLoginRecord record = MakeSdkLoginRecord(source);
    const DevLibHandle session = m_calls.sdkLogin(&record);
    ::SecureZeroMemory(record.szPassword, sizeof record.szPassword);
    // No session: no event follows, and the upgrade stays requested as the
    // button left it.
    if (session == kNoDevLibHandle) return Outcome(kSdkLoginNotStarted, PanelReset{}, L"");
    const UpgradeOutcome outcome = FollowSession(session, job, *events, control, sink);
    m_calls.sdkLogout(session);
    return outcome;
  }

 private:
  UpgradeOutcome FollowSession(DevLibHandle session, const tessaly::UpgradeJob& job, SdkEvents& events,
                               tessaly::WorkerControl& control, tessaly::UpgradeSink& sink) {
    bool answered = false;
    // "Connect fail!" belongs to a connection lost before the upgrade's
    // first event; later the library reports the failure itself (or the
    // device restarts after it finished).
    bool upgradeEventSeen = false;
    SdkEventRecord event;
    while (events.Next(event, control)) {
      switch (event.event) {
        case DeviceEvent::LoginRefused:
          if (answered) break;
          sink.LoginAnswered(false);
          return Outcome(kSdkLoginRefused, LoginRefused(), L"Password error!");
        case DeviceEvent::LoginAccepted:
          if (answered) break;
          answered = true;
          sink.LoginAnswered(true);
          // Refused at once (the package cannot be read, is empty, or its
          // path is too long): no event will follow, so the upgrade ends
          // here as a failed one does.
          if (m_calls.sdkUpgrade(session, SystemAnsiText(job.packagePath).c_str()) == 0) {
            return Outcome(kSdkUpgradeRefused, UpgradeOver(true), L"Upgrade fail!");
          }
          sink.UpgradeStarted();
          break;
        case DeviceEvent::UpgradeProgress:
          upgradeEventSeen = true;
          sink.ShowProgress(event.percent);
          break;
        case DeviceEvent::UpgradeFinished:
          sink.ShowProgress(kFinishedPercent);
          return Outcome(kLibraryUpgradeOk, UpgradeOver(false), L"");
        case DeviceEvent::UpgradeFailed:
          return Outcome(kSdkUpgradeFailed, UpgradeOver(true), L"Upgrade fail!");
        case DeviceEvent::Disconnected:
          if (!upgradeEventSeen) return Outcome(kSdkConnectionLost, UpgradeOver(false), L"Connect fail!");
          break;
      }
    }
    return Outcome(kLibraryStopped, PanelReset{}, L"");
  }

  const UpgradeLibraryCalls m_calls;
};

}  // namespace

std::unique_ptr<tessaly::UpgradeTransport> MakeSdkUpgradeTransport(const UpgradeLibraryCalls& calls) {
  return std::make_unique<SdkUpgradeTransport>(calls);
}
