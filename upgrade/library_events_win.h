// What a device library's callbacks hand to a transport that waits on the
// engine's worker thread: records queued in arrival order under a lock, and
// an event that wakes the worker. A callback only queues and returns, so a
// library thread never waits for the worker or the window behind it.
#pragma once

#include <windows.h>

#include <deque>
#include <mutex>

#include "upgrade/worker_control.h"

// `Record` has `bool Final() const`: a record the transport must see (a
// login answer, an end), as opposed to one more progress value.
template <typename Record>
class LibraryEvents {
 public:
  // Bound on records waiting for the worker; past it further progress
  // values are dropped, a final record is still kept (one at the back).
  static constexpr std::size_t kMaxQueued = 1024;
  // How often a waiting worker looks whether it has been asked to stop.
  static constexpr DWORD kStopCheckMs = 50;

  LibraryEvents() : m_ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~LibraryEvents() {
    if (m_ready != nullptr) ::CloseHandle(m_ready);
  }
  LibraryEvents(const LibraryEvents&) = delete;
  LibraryEvents& operator=(const LibraryEvents&) = delete;

  // On a library thread.
  void Push(const Record& record) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_queue.size() >= kMaxQueued && (!record.Final() || m_queue.back().Final())) return;
    m_queue.push_back(record);
    if (m_ready != nullptr) ::SetEvent(m_ready);
  }

  // On the worker: the next record, waiting for it while `control` runs.
  // False once the worker has been asked to stop.
  bool Next(Record& record, tessaly::WorkerControl& control) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_queue.empty()) {
          record = m_queue.front();
          m_queue.pop_front();
          return true;
        }
        if (m_ready != nullptr) ::ResetEvent(m_ready);
      }
      if (!control.Running()) return false;
      if (m_ready != nullptr) {
        ::WaitForSingleObject(m_ready, kStopCheckMs);
      } else {
        control.Pause(static_cast<int>(kStopCheckMs));
      }
    }
  }

  // Forgets what is queued (a new update starts).
  void Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.clear();
  }

 private:
  std::mutex m_lock;
  std::deque<Record> m_queue;
  HANDLE m_ready;  // manual reset: set while records wait
};
