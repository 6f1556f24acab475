// The session's thread (a module thread) and MsgWaitForMultipleObjects for
// joins and waits.
#include "devlibs/link/session_thread_win.h"

#include <windows.h>

#include "devlibs/common/module_thread_win.h"

namespace tessaly::devlink {

SessionThread::~SessionThread() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool SessionThread::Start(std::function<void()> body) {
  if (handle_ != nullptr) return false;
  DWORD id = 0;
  // Suspended until its handle and id are stored: its first notice may
  // already ask whether it is the current thread.
  handle_ = devlibs::StartModuleThread(std::move(body), CREATE_SUSPENDED, &id);
  if (handle_ == nullptr) return false;
  id_ = id;
  ResumeThread(handle_);
  return true;
}

void SessionThread::Join() {
  if (handle_ == nullptr || IsCurrent()) return;
  WaitServingSentMessages(handle_, INFINITE);
}

bool SessionThread::IsCurrent() const { return handle_ != nullptr && GetCurrentThreadId() == id_; }

bool WaitServingSentMessages(void* handle, unsigned long timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD remaining = INFINITE;
    if (timeoutMs != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= timeoutMs) return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
      remaining = static_cast<DWORD>(timeoutMs - spent);
    }
    HANDLE handles[] = {handle};
    const DWORD result = MsgWaitForMultipleObjects(1, handles, FALSE, remaining, QS_SENDMESSAGE);
    if (result == WAIT_OBJECT_0) return true;
    if (result != WAIT_OBJECT_0 + 1) return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    // Serves the sent messages only; posted ones stay for the caller's loop.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace tessaly::devlink
