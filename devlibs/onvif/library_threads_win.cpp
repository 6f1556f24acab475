// Library threads with a module reference each, and a registry of their
// handles so that TM_NET_Cleanup can wait for them to be gone for good.
#include "devlibs/onvif/library_threads_win.h"

#include <windows.h>

#include <mutex>
#include <vector>

#include "devlibs/common/module_thread_win.h"

namespace tessaly::onvif {
namespace {

std::mutex g_lock;
std::vector<HANDLE> g_threads;
thread_local bool t_libraryThread = false;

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
  try {
    std::lock_guard<std::mutex> guard(g_lock);
    PruneEnded();
    g_threads.reserve(g_threads.size() + 1);
    // Created suspended and registered before it runs, so Cleanup can never
    // miss a thread that has started.
    HANDLE thread = devlibs::StartModuleThread(
        [body = std::move(body)] {
          t_libraryThread = true;
          body();
        },
        CREATE_SUSPENDED, nullptr);
    if (thread == nullptr) return false;
    g_threads.push_back(thread);
    ResumeThread(thread);
    return true;
  } catch (...) {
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
