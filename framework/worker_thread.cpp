// Worker thread start-up with an exception barrier.
#include "framework/worker_thread.h"

#include <new>

namespace {
struct StartBlock {
  WorkerProc proc;
  void* argument;
};

DWORD WINAPI ThreadEntry(void* raw) {
  // The block is copied and freed before proc runs, so it is released even if proc never returns.
  StartBlock block = *static_cast<StartBlock*>(raw);
  delete static_cast<StartBlock*>(raw);
  try {
    return block.proc(block.argument);
  } catch (...) {
    // An exception ends the thread with this code, because it must not unwind through the system's
    // thread start.
    return 0xFFFFFFFFu;
  }
}
}  // namespace

HANDLE StartWorkerThread(WorkerProc proc, void* argument) {
  auto* block = new (std::nothrow) StartBlock{proc, argument};
  if (block == nullptr) return nullptr;
  HANDLE thread = ::CreateThread(nullptr, 0, &ThreadEntry, block, 0, nullptr);
  // The thread never started, so ThreadEntry will not free the block and it is freed here.
  if (thread == nullptr) delete block;
  return thread;
}

void TraceLine(const wchar_t* text) { ::OutputDebugStringW(text); }
