// The thread of one device link session. It holds a reference to the DLL
// until it has left the library's code, so a caller that unloads the library
// early cannot pull the code out from under it. Joining it serves the
// messages other threads send to the joining thread's windows, so a callback
// on the session thread that sends to the caller's window (as a progress
// callback that moves a progress bar does) cannot deadlock with the join.
#pragma once

#include <functional>

namespace tessaly::devlink {

class SessionThread {
 public:
  SessionThread() = default;
  ~SessionThread();
  SessionThread(const SessionThread&) = delete;
  SessionThread& operator=(const SessionThread&) = delete;

  // Runs `body` on a new thread; false (body not run) when none could start.
  // `body` must catch everything itself.
  bool Start(std::function<void()> body);
  // Waits until the thread has ended. On the thread itself it returns at
  // once: the thread ends after the code that called it.
  void Join();
  bool IsCurrent() const;

 private:
  void* handle_ = nullptr;
  unsigned long id_ = 0;
};

// Waits for `handle` to be signalled for at most `timeoutMs` (INFINITE:
// without bound), serving sent messages meanwhile. True when signalled.
bool WaitServingSentMessages(void* handle, unsigned long timeoutMs);

}  // namespace tessaly::devlink
