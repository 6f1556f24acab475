// Library threads with a module reference each, and a registry of their
// handles so that TM_NET_Cleanup can wait for them to be gone for good.
#include "devlibs/onvif/library_threads_win.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

namespace tessaly::onvif {
namespace {

struct ThreadStart {
  std::function<void()> body;
  HMODULE module;
};

std::mutex g_lock;
std::vector<HANDLE> g_threads;
thread_local bool t_libraryThread = false;

DWORD WINAPI LibraryThread(LPVOID parameter) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
  t_libraryThread = true;
  try {
    start->body();
  } catch (...) {
    // The body catches its own; nothing may unwind into the system's frame.
  }
  const HMODULE module = start->module;
  start.reset();
  FreeLibraryAndExitThread(module, 0);
}

// Closes the handles of threads that have ended, so the registry stays small.
void PruneEnded() {
  std::vector<HANDLE> running;
  for (HANDLE thread : g_threads) {
    if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) {
      CloseHandle(thread);
    } else {
      running.push_back(thread);
    }
  }
  g_threads.swap(running);
}

}  // namespace

bool StartLibraryThread(std::function<void()> body) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&LibraryThread),
                          &module)) {
    return false;
  }
  std::unique_ptr<ThreadStart> start;
  try {
    start = std::make_unique<ThreadStart>(ThreadStart{std::move(body), module});
    std::lock_guard<std::mutex> guard(g_lock);
    PruneEnded();
    g_threads.reserve(g_threads.size() + 1);
    // Created suspended and registered before it runs, so Cleanup can never
    // miss a thread that has started.
    HANDLE thread = CreateThread(nullptr, 0, &LibraryThread, start.get(), CREATE_SUSPENDED, nullptr);
    if (thread == nullptr) {
      FreeLibrary(module);
      return false;
    }
    g_threads.push_back(thread);
    start.release();
    ResumeThread(thread);
    return true;
  } catch (...) {
    FreeLibrary(module);
    return false;
  }
}

bool WaitForLibraryThreads(std::uint32_t timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    std::vector<HANDLE> threads;
    {
      std::lock_guard<std::mutex> guard(g_lock);
      threads.swap(g_threads);
    }
    if (threads.empty()) return true;
    std::vector<HANDLE> running;
    for (HANDLE thread : threads) {
      const ULONGLONG now = GetTickCount64();
      const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
      if (WaitForSingleObject(thread, left) == WAIT_OBJECT_0) {
        CloseHandle(thread);
      } else {
        running.push_back(thread);
      }
    }
    if (!running.empty()) {
      // Kept for a later wait; each still holds its reference to the DLL.
      std::lock_guard<std::mutex> guard(g_lock);
      g_threads.insert(g_threads.end(), running.begin(), running.end());
      return false;
    }
  }
}

bool OnLibraryThread() { return t_libraryThread; }

}  // namespace tessaly::onvif
