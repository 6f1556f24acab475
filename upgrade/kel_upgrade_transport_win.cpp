// The KEL transport: the package-path bound, the server connection (one at a
// time), the update and its progress, on the engine's worker thread. The
// library's open may take its time and cannot be cut short, so it runs on a
// connect thread of its own that the worker waits for, within the connect
// limit and only while not asked to stop; a connect thread nobody waits for
// any more closes whatever it opens and is never killed inside the library.
#include <algorithm>
#include <atomic>

#include "framework/worker_thread.h"
#include "netconfig/ansi_text_win.h"
#include "upgrade/library_transports_win.h"

using tessaly::PanelReset;
using tessaly::UpgradeOutcome;

namespace {

// "Password error" in Chinese: a connect that gave no server in time.
const wchar_t kConnectCutShortMessage[] = L"\u5BC6\u7801\u9519\u8BEF";
const wchar_t kPathTooLongMessage[] = L"The package path is longer than 260 characters!";
constexpr int kFinishedPercent = 100;
// A stopped transport gives a connect thread this long to end by itself
// (and close what it opened) before the engine's own stop bound runs out.
constexpr DWORD kConnectThreadStopWaitMs = 1500;

// What the connect thread works from: copies of the job's texts and the
// shared connections record, never the transport, so a thread the worker no
// longer waits for touches nothing freed. Shared by the two; the last to let
// go frees it (and its event).
struct KelConnectJob {
  enum State : int {
    kWaiting,    // the thread is connecting
    kOpened,     // the thread opened the server and handed it over
    kClaimed,    // the worker took the server
    kAbandoned,  // the worker stopped waiting: the thread closes what it opens
  };

  KelConnectJob() : event(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~KelConnectJob() {
    if (event != nullptr) ::CloseHandle(event);
  }
  KelConnectJob(const KelConnectJob&) = delete;
  KelConnectJob& operator=(const KelConnectJob&) = delete;

  // The worker's side: true with `handle` when the thread had opened the
  // server (it is now the worker's); false when the wait is given up.
  bool Claim(DevLibHandle& handle) {
    int seen = kWaiting;
    if (state.compare_exchange_strong(seen, kAbandoned)) return false;
    if (seen != kOpened || !state.compare_exchange_strong(seen, kClaimed)) return false;
    handle = server;
    return true;
  }

  std::string deviceIp;  // system ANSI
  std::string userName;
  std::string password;
  std::shared_ptr<LibraryConnections> connections;
  HANDLE event;  // auto-reset; signalled once the server is handed over
  DevLibHandle server = kNoDevLibHandle;
  std::atomic<int> state{kWaiting};
};

void __stdcall KelServerMessage(DevLibHandle server, std::int32_t, std::int32_t, std::int32_t, void*, void* user) {
  try {
    auto* connections = static_cast<LibraryConnections*>(user);
    if (connections == nullptr) return;
    KelServerInfo info{};
    info.nSize = kKelServerInfoSize;
    connections->calls().kelGetServerInfo(server, &info);
  } catch (...) {
  }
}

void __stdcall QueueKelProgress(DevLibHandle, const KelProgress* progress, void* user) {
  try {
    auto* connections = static_cast<LibraryConnections*>(user);
    if (connections == nullptr || progress == nullptr) return;
    KelProgressRecord record;
    record.percent = progress->nPercent;
    record.ended = progress->nEnded != 0;
    record.installed = record.ended && progress->nResult == kKelOk;
    connections->kelProgress.Push(record);
  } catch (...) {
  }
}

UINT KelOpenThread(void* raw) {
  const std::unique_ptr<std::shared_ptr<KelConnectJob>> share(static_cast<std::shared_ptr<KelConnectJob>*>(raw));
  KelConnectJob& job = **share;
  const UpgradeLibraryCalls& calls = job.connections->calls();
  char address[kKelTextSize];
  char userName[kKelTextSize];
  char password[kKelTextSize];
  CopyAnsi40(job.deviceIp, address);
  CopyAnsi40(job.userName, userName);
  CopyAnsi40(job.password, password);
  DevLibHandle server = kNoDevLibHandle;
  calls.kelOpenServer("", address, kKelServerPort, userName, password, &server, 0, 0);
  ::SecureZeroMemory(password, sizeof password);
  if (server == kNoDevLibHandle) return 0;
  if (calls.kelRegServerMsgCallback(server, &KelServerMessage, job.connections.get()) != kKelOk) {
    // Never handed over, so never closed by anyone else.
    calls.kelCloseServer(server);
    return 0;
  }
  job.server = server;
  int waiting = KelConnectJob::kWaiting;
  if (job.state.compare_exchange_strong(waiting, KelConnectJob::kOpened)) {
    ::SetEvent(job.event);
  } else {
    calls.kelCloseServer(server);
  }
  return 0;
}

UpgradeOutcome Outcome(int result, const PanelReset& reset, const wchar_t* message, tessaly::MessageOrder order) {
  UpgradeOutcome outcome;
  outcome.result = result;
  outcome.reset = reset;
  outcome.message = message;
  outcome.order = order;
  return outcome;
}

// An update the library refused, or that ended without the package
// installed: the bar at 0, the request over, both fields emptied.
UpgradeOutcome UpdateFailed(int result) {
  PanelReset reset;
  reset.clearBusy = true;
  reset.clearPathAndPassword = true;
  reset.barToZero = true;
  return Outcome(result, reset, L"Upgrade failed!", tessaly::MessageOrder::kResetFirst);
}

enum class Connected { kOpened, kCutShort, kStopped };

class KelUpgradeTransport : public tessaly::UpgradeTransport {
 public:
  explicit KelUpgradeTransport(std::shared_ptr<LibraryConnections> connections)
      : m_connections(std::move(connections)) {}

  UpgradeOutcome Run(const tessaly::UpgradeJob& job, tessaly::WorkerControl& control,
                     tessaly::UpgradeSink& sink) override {
    if (job.packagePath.size() > kKelMaxPackagePath) {
      // Refused before anything is sent.
      PanelReset reset;
      reset.clearBusy = true;
      reset.clearPath = true;
      return Outcome(kKelPathTooLong, reset, kPathTooLongMessage, tessaly::MessageOrder::kMessageFirst);
    }
    // One server connection at a time: the one of an earlier upgrade goes.
    m_connections->CloseKelServer();
    DevLibHandle server = kNoDevLibHandle;
    const Connected connected = Connect(job, control, server);
    if (server != kNoDevLibHandle) m_connections->HoldKelServer(server);
    if (connected == Connected::kStopped) return Stopped();
    if (connected == Connected::kCutShort) {
      return Outcome(kKelConnectCutShort, PanelReset{}, kConnectCutShortMessage, tessaly::MessageOrder::kResetFirst);
    }

    LibraryEvents<KelProgressRecord>& progress = m_connections->kelProgress;
    progress.Clear();
    if (m_connections->calls().kelUpdateServer(server, SystemAnsiText(job.packagePath).c_str(), &QueueKelProgress,
                                               m_connections.get()) != kKelOk) {
      return UpdateFailed(kKelUpdateRefused);
    }
    KelProgressRecord record;
    while (progress.Next(record, control)) {
      sink.ShowProgress(record.percent);
      if (record.ended || record.percent == kFinishedPercent) sink.ShowIdleProgress();
      if (!record.ended) continue;
      // A failed update says so, where a silent idle bar would look like
      // success. An installed one leaves the request and the fields as
      // they are.
      if (!record.installed) return UpdateFailed(kKelUpdateFailed);
      return Outcome(kLibraryUpgradeOk, PanelReset{}, L"", tessaly::MessageOrder::kResetFirst);
    }
    return Stopped();
  }

 private:
  static UpgradeOutcome Stopped() {
    return Outcome(kLibraryStopped, PanelReset{}, L"", tessaly::MessageOrder::kResetFirst);
  }

  // Waits for the connect thread until it hands a server over, ends without
  // one (refused account, no server: at once; unreachable: within the
  // library's 10 s), the connect limit passes, or a stop is asked for.
  Connected Connect(const tessaly::UpgradeJob& job, tessaly::WorkerControl& control, DevLibHandle& server) {
    auto connect = std::make_shared<KelConnectJob>();
    connect->deviceIp = job.deviceIp;
    connect->userName = job.userName;
    connect->password = job.password;
    connect->connections = m_connections;
    if (connect->event == nullptr) return Connected::kCutShort;
    auto* threadShare = new std::shared_ptr<KelConnectJob>(connect);
    const HANDLE thread = StartWorkerThread(&KelOpenThread, threadShare);
    if (thread == nullptr) {
      delete threadShare;
      return Connected::kCutShort;
    }
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(control.Timing().kelConnectLimitMs);
    bool stopped = false;
    const HANDLE wakers[] = {connect->event, thread};
    for (;;) {
      if (connect->state == KelConnectJob::kOpened) break;
      if (!control.Running()) {
        stopped = true;
        break;
      }
      const ULONGLONG now = ::GetTickCount64();
      // A thread that has ended without handing a server over has none.
      if (now >= deadline || ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) break;
      const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, LibraryEvents<KelProgressRecord>::kStopCheckMs));
      ::WaitForMultipleObjects(2, wakers, FALSE, slice);
    }
    // A server opened at the last moment is taken all the same; otherwise
    // the thread is let go.
    const bool claimed = connect->Claim(server);
    if (stopped && !claimed) ::WaitForSingleObject(thread, kConnectThreadStopWaitMs);
    ::CloseHandle(thread);
    if (stopped) return Connected::kStopped;
    return claimed ? Connected::kOpened : Connected::kCutShort;
  }

  std::shared_ptr<LibraryConnections> m_connections;
};

}  // namespace

std::unique_ptr<tessaly::UpgradeTransport> MakeKelUpgradeTransport(std::shared_ptr<LibraryConnections> connections) {
  return std::make_unique<KelUpgradeTransport>(std::move(connections));
}
