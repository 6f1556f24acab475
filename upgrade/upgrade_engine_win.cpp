// The engine's worker thread and its job record. The record is shared by the
// engine and the thread: whichever lets go last frees it, and a terminated
// thread simply never lets go.
#include "upgrade/upgrade_engine_win.h"

#include <atomic>

#include "framework/worker_thread.h"
#include "upgrade/stream_workers_win.h"

namespace {

// A job whose transport has returned still has its outcome to deliver and
// its thread to end; this is how long Start waits for that.
constexpr DWORD kEndingWorkerWaitMs = 2000;

}  // namespace

struct UpgradeEngine::Job : tessaly::WorkerControl {
  Job() : stopEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Job() override {
    if (stopEvent != nullptr) ::CloseHandle(stopEvent);
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  void RequestStop() {
    stop = true;
    if (stopEvent != nullptr) ::SetEvent(stopEvent);
  }

  bool Running() const override { return !stop; }
  bool Pause(int ms) override {
    if (stopEvent == nullptr) {
      ::Sleep(static_cast<DWORD>(ms));
      return !stop;
    }
    return ::WaitForSingleObject(stopEvent, static_cast<DWORD>(ms)) == WAIT_TIMEOUT;
  }
  std::uint64_t NowMs() const override { return ::GetTickCount64(); }
  void Trace(const std::string& line) override { ::OutputDebugStringA(line.c_str()); }
  const tessaly::UpgradeTiming& Timing() const override { return timing; }

  tessaly::UpgradeJob job;
  tessaly::UpgradeTiming timing;
  std::unique_ptr<tessaly::UpgradeTransport> transport;
  std::shared_ptr<tessaly::UpgradeSink> sink;
  HANDLE stopEvent;
  std::atomic<bool> stop{false};
  std::atomic<bool> finishing{false};  // the transport has returned; only sink.Finish is left
};

UpgradeEngine::UpgradeEngine() {
  for (auto kind : {tessaly::UpgradeTransportKind::kPlainStream, tessaly::UpgradeTransportKind::kWebTrackedStream,
                    tessaly::UpgradeTransportKind::kPingTrackedStream}) {
    SetTransport(kind, [kind] { return MakeStreamTransport(kind); });
  }
}

UpgradeEngine::~UpgradeEngine() { Stop(kEndingWorkerWaitMs); }

void UpgradeEngine::SetTransport(tessaly::UpgradeTransportKind kind, TransportFactory factory) {
  m_transports[kind] = std::move(factory);
}

bool UpgradeEngine::Running() const {
  return m_hWorker != nullptr && ::WaitForSingleObject(m_hWorker, 0) == WAIT_TIMEOUT;
}

bool UpgradeEngine::Start(tessaly::UpgradeTransportKind kind, const tessaly::UpgradeJob& job,
                          std::shared_ptr<tessaly::UpgradeSink> sink) {
  if (Running()) {
    // A worker still busy with its transport keeps the engine; one that has
    // only its outcome left ends within moments once the owner has applied it.
    if (!m_job->finishing || ::WaitForSingleObject(m_hWorker, kEndingWorkerWaitMs) != WAIT_OBJECT_0) return false;
  }
  const auto found = m_transports.find(kind);
  if (found == m_transports.end() || !found->second || !sink) return false;
  std::unique_ptr<tessaly::UpgradeTransport> transport = found->second();
  if (!transport) return false;

  auto next = std::make_shared<Job>();
  next->job = job;
  next->timing = m_timing;
  next->transport = std::move(transport);
  next->sink = std::move(sink);
  auto* threadShare = new std::shared_ptr<Job>(next);
  HANDLE thread = StartWorkerThread(&UpgradeEngine::WorkerMain, threadShare);
  if (thread == nullptr) {
    delete threadShare;
    return false;
  }
  if (m_hWorker != nullptr) ::CloseHandle(m_hWorker);
  m_hWorker = thread;
  m_job = std::move(next);
  return true;
}

UINT UpgradeEngine::WorkerMain(void* raw) {
  const std::unique_ptr<std::shared_ptr<Job>> share(static_cast<std::shared_ptr<Job>*>(raw));
  Job& job = **share;
  tessaly::UpgradeOutcome outcome;
  try {
    outcome = job.transport->Run(job.job, job, *job.sink);
  } catch (...) {
    // A transport that failed unexpectedly still leaves a usable panel.
    outcome = tessaly::UpgradeOutcome{};
    outcome.result = -1;
    outcome.reset = tessaly::PanelReset{true, true, true, true};
  }
  job.finishing = true;
  job.sink->Finish(outcome);
  return 0;
}

bool UpgradeEngine::Stop(DWORD waitMs) {
  if (m_hWorker == nullptr) return true;
  m_job->RequestStop();
  const bool ended = WaitServingSentMessages(m_hWorker, waitMs);
  if (!ended) ::TerminateThread(m_hWorker, 1);
  ::CloseHandle(m_hWorker);
  m_hWorker = nullptr;
  m_job.reset();
  return ended;
}

bool WaitServingSentMessages(HANDLE handle, DWORD waitMs) {
  const ULONGLONG deadline = ::GetTickCount64() + waitMs;
  for (;;) {
    // Delivers the pending sent messages; posted ones stay in the queue.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    const ULONGLONG now = ::GetTickCount64();
    const DWORD remaining = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    const DWORD woke = ::MsgWaitForMultipleObjects(1, &handle, FALSE, remaining, QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke != WAIT_OBJECT_0 + 1) return false;
  }
}
