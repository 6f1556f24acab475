// CreateThread with a module reference per thread.
#include "devlibs/common/module_thread_win.h"

#include <memory>

namespace tessaly::devlibs {

namespace {

struct ThreadStart {
  std::function<void()> body;
  HMODULE module;
};

DWORD WINAPI ModuleThread(LPVOID parameter) {
  // Takes ownership of the start record that StartModuleThread released.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
  try {
    start->body();
  } catch (...) {
    // The body catches its own; nothing may unwind into the system's frame.
  }
  const HMODULE module = start->module;
  // The body and its captures are destroyed here while the module is still held;
  // FreeLibraryAndExitThread then drops the reference and ends the thread without returning into
  // the module's code.
  start.reset();
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

HANDLE StartModuleThread(std::function<void()> body, DWORD flags, DWORD* id) {
  HMODULE module = nullptr;
  // Without the unchanged-refcount flag, this adds a reference to the module holding ModuleThread,
  // which the thread releases when it exits.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ModuleThread),
                          &module)) {
    return nullptr;
  }
  std::unique_ptr<ThreadStart> start;
  try {
    start = std::make_unique<ThreadStart>(ThreadStart{std::move(body), module});
  } catch (...) {
    FreeLibrary(module);
    return nullptr;
  }
  HANDLE thread = CreateThread(nullptr, 0, &ModuleThread, start.get(), flags, id);
  if (thread == nullptr) {
    FreeLibrary(module);
    return nullptr;
  }
  // Only now does the thread own the record; on the failure paths above, the unique_ptr frees it.
  start.release();
  return thread;
}

}  // namespace tessaly::devlibs
