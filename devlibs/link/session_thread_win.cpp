// CreateThread with a module reference per thread, FreeLibraryAndExitThread
// at its end, and MsgWaitForMultipleObjects for joins and waits.
#include "devlibs/link/session_thread_win.h"

#include <windows.h>

#include <memory>

namespace tessaly::devlink {

namespace {

struct ThreadStart {
  std::function<void()> body;
  HMODULE module;
};

DWORD WINAPI SessionThreadMain(LPVOID parameter) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
  try {
    start->body();
  } catch (...) {
    // The body catches its own; nothing may unwind into the system's frame.
  }
  const HMODULE module = start->module;
  start.reset();
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

SessionThread::~SessionThread() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool SessionThread::Start(std::function<void()> body) {
  if (handle_ != nullptr) return false;
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&SessionThreadMain),
                          &module)) {
    return false;
  }
  std::unique_ptr<ThreadStart> start;
  try {
    start = std::make_unique<ThreadStart>(ThreadStart{std::move(body), module});
  } catch (...) {
    FreeLibrary(module);
    return false;
  }
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, &SessionThreadMain, start.get(), 0, &id);
  if (thread == nullptr) {
    FreeLibrary(module);
    return false;
  }
  start.release();
  handle_ = thread;
  id_ = id;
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
