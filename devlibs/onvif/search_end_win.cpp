// End-of-search threads of the ONVIF library. Each thread holds a reference
// to this DLL for its whole life and drops it with FreeLibraryAndExitThread,
// so a caller that unloads the library early cannot pull the code out from
// under a running callback.
#include "devlibs/onvif/search_end_win.h"

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tessaly::devlibs {
namespace {

struct SearchEnd {
  OnvifSearchProc callback;
  void* user;
  HMODULE module;
};

std::mutex g_lock;
std::condition_variable g_idle;
int g_pending = 0;

void CallEnd(OnvifSearchProc callback, void* user) {
  try {
    callback(nullptr, user);
  } catch (...) {
    // The callback is foreign code; whatever it throws stops here.
  }
}

void MarkDone() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (--g_pending == 0) {
    g_idle.notify_all();
  }
}

DWORD WINAPI SearchEndThread(LPVOID parameter) {
  std::unique_ptr<SearchEnd> end(static_cast<SearchEnd*>(parameter));
  CallEnd(end->callback, end->user);
  HMODULE module = end->module;
  end.reset();
  try {
    MarkDone();
  } catch (...) {
    // Only a broken system makes the lock throw. The count then stays high
    // and Cleanup waits on, rather than returning while this thread lives.
  }
  FreeLibraryAndExitThread(module, 0);
}

// A reference to the module that holds this code, dropped by the thread.
HMODULE ReferenceThisModule() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&SearchEndThread),
                          &module)) {
    return nullptr;
  }
  return module;
}

// Starts the thread for one end-of-search call; false when it could not,
// with nothing left behind.
bool StartSearchEndThread(OnvifSearchProc callback, void* user) noexcept {
  HMODULE module = ReferenceThisModule();
  if (module == nullptr) {
    return false;
  }
  std::unique_ptr<SearchEnd> end;
  try {
    end = std::make_unique<SearchEnd>(SearchEnd{callback, user, module});
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_pending;
  } catch (...) {
    FreeLibrary(module);
    return false;
  }
  HANDLE thread = CreateThread(nullptr, 0, &SearchEndThread, end.get(), 0, nullptr);
  if (thread == nullptr) {
    try {
      MarkDone();
    } catch (...) {
      // See SearchEndThread.
    }
    FreeLibrary(module);
    return false;
  }
  end.release();
  CloseHandle(thread);
  return true;
}

}  // namespace

void EndSearchLater(OnvifSearchProc callback, void* user) {
  if (callback != nullptr && !StartSearchEndThread(callback, user)) {
    CallEnd(callback, user);
  }
}

void WaitForSearchEnds() {
  std::unique_lock<std::mutex> guard(g_lock);
  g_idle.wait(guard, [] { return g_pending == 0; });
}

}  // namespace tessaly::devlibs
