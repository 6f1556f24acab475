// UpgradeEngine: runs one upgrade at a time on a worker thread it owns and
// reports through an UpgradeSink; it knows no window. Transports are looked
// up by kind: the three stream transports are there from construction; the
// device SDK and KEL transports are added with SetTransport, through
// RegisterDeviceLibraryTransports (upgrade/library_transports_win.h).
//
// Shutdown: Stop asks the worker to stop (every wait of a transport ends
// within a fraction of a second), waits while serving the messages
// other threads send to the calling thread (a worker may be blocked in a
// synchronous sink call to it), and terminates a worker that has still not
// ended. The worker shares only its job record with the engine, never the
// engine itself, so a worker that outlives the engine touches nothing freed;
// the sink is the owner's to silence before stopping.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>

#include "core/type_codes.h"
#include "upgrade/upgrade_transport.h"

class UpgradeEngine {
 public:
  using TransportFactory = std::function<std::unique_ptr<tessaly::UpgradeTransport>()>;

  UpgradeEngine();
  ~UpgradeEngine();
  UpgradeEngine(const UpgradeEngine&) = delete;
  UpgradeEngine& operator=(const UpgradeEngine&) = delete;

  // Makes `factory` the transport of `kind` (replacing any before it).
  void SetTransport(tessaly::UpgradeTransportKind kind, TransportFactory factory);

  // Starts the transport of `kind` on a new worker thread with `job`,
  // reporting to `sink`. A worker that has only its outcome left is waited
  // for first (up to 2 s): call Start once the sink's Finish has been
  // applied, or it may wait for a Finish that needs the calling thread.
  // False when a worker is still busy with its transport, no transport is
  // set for `kind`, or no thread could start.
  bool Start(tessaly::UpgradeTransportKind kind, const tessaly::UpgradeJob& job,
             std::shared_ptr<tessaly::UpgradeSink> sink);

  // True while a worker thread exists and has not ended.
  bool Running() const;

  // Asks the worker to stop and waits up to `waitMs` for its thread,
  // serving messages sent to this thread meanwhile; terminates it when it
  // has not ended by then. Returns false when it had to be terminated.
  bool Stop(DWORD waitMs);

  // The waits of the workers. The program keeps the defaults; tests shorten
  // them before Start.
  tessaly::UpgradeTiming m_timing;

  // The running (or last) worker thread, owned by the engine.
  HANDLE m_hWorker = nullptr;

 private:
  struct Job;
  static UINT WorkerMain(void* job);

  std::map<tessaly::UpgradeTransportKind, TransportFactory> m_transports;
  std::shared_ptr<Job> m_job;
};

// Waits up to `waitMs` for `handle` while serving the messages other threads
// send to the calling thread (posted messages stay queued). True when the
// handle was signalled.
bool WaitServingSentMessages(HANDLE handle, DWORD waitMs);
