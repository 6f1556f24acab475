// Callbacks that copy what they are given and wake the waiting test.
#include "tests/devlibs/event_recorder_win.h"

#include <chrono>

namespace devlibs_test {

// Copies the call into a record under the lock, wakes the waiters and then runs the test's hook;
// percent is read only for progress events that carry data and otherwise stays -1.
void __stdcall Recorder::OnSdkEvent(std::int32_t handle, std::int32_t code, void* data, void* user) {
  auto* self = static_cast<Recorder*>(user);
  SdkEventSeen seen;
  seen.handle = handle;
  seen.code = code;
  if (code == static_cast<std::int32_t>(DeviceEvent::UpgradeProgress) && data != nullptr)
    seen.percent = *static_cast<const std::int32_t*>(data);
  seen.user = user;
  seen.thread = GetCurrentThreadId();
  seen.tick = GetTickCount64();
  {
    std::lock_guard<std::mutex> guard(self->lock_);
    self->sdk_.push_back(seen);
  }
  // The notify comes after the lock is released, so a woken waiter can take the mutex at once.
  self->changed_.notify_all();
  // The hook runs after the record is stored and the waiters are woken, so a test waiting for this
  // code can go on while the hook still holds the library thread.
  if (self->duringSdkEvent) self->duringSdkEvent(seen);
}

void __stdcall Recorder::OnKelProgress(DevLibHandle server, const KelProgress* progress, void* user) {
  auto* self = static_cast<Recorder*>(user);
  KelCallSeen seen;
  seen.progress = true;
  seen.server = server;
  seen.percent = progress->nPercent;
  seen.ended = progress->nEnded;
  seen.result = progress->nResult;
  seen.phase = progress->nPhase;
  seen.user = user;
  seen.thread = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> guard(self->lock_);
    self->kel_.push_back(seen);
  }
  self->changed_.notify_all();
}

void __stdcall Recorder::OnKelMessage(DevLibHandle server, std::int32_t message, std::int32_t param1,
                                      std::int32_t param2, void* data, void* user) {
  auto* self = static_cast<Recorder*>(user);
  KelCallSeen seen;
  seen.server = server;
  seen.message = message;
  seen.param1 = param1;
  seen.param2 = param2;
  if (data != nullptr) seen.text = static_cast<const char*>(data);
  seen.user = user;
  seen.thread = GetCurrentThreadId();
  // What the program's handler does: read the server information from here.
  KelServerInfo info{};
  info.nSize = kKelServerInfoSize;
  // The library is queried before lock_ is taken, so this call is never made while the recorder's
  // mutex is held.
  seen.infoFilled = KELNET_GetServerInfo(server, &info) == kKelOk;
  {
    std::lock_guard<std::mutex> guard(self->lock_);
    self->kel_.push_back(seen);
  }
  self->changed_.notify_all();
}

// Returns a copy, so callers can read it without holding the lock while callbacks keep appending.
std::vector<SdkEventSeen> Recorder::Sdk() {
  std::lock_guard<std::mutex> guard(lock_);
  return sdk_;
}

std::vector<std::int32_t> Recorder::SdkCodes() {
  std::vector<std::int32_t> codes;
  for (const SdkEventSeen& e : Sdk()) codes.push_back(e.code);
  return codes;
}

std::vector<KelCallSeen> Recorder::Kel() {
  std::lock_guard<std::mutex> guard(lock_);
  return kel_;
}

// done() is checked without the lock because it usually calls Sdk() or Kel(), which take the same
// non-recursive mutex. Each wait lasts at most 50 ms, so a change that lands between the check and
// the wait is still noticed within 50 ms.
bool Recorder::WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    std::unique_lock<std::mutex> guard(lock_);
    // With 120 ms left it waits 50 ms; with 30 ms left it waits 30 ms.
    changed_.wait_for(guard, std::chrono::milliseconds(std::min<ULONGLONG>(deadline - now, 50)));
  }
}

bool Recorder::WaitForSdkCode(std::int32_t code, DWORD timeoutMs) {
  return WaitUntil(
      [&] {
        for (const SdkEventSeen& e : Sdk()) {
          if (e.code == code) return true;
        }
        return false;
      },
      timeoutMs);
}

}  // namespace devlibs_test
