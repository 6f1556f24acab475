// Fakes of the library functions the upgrade engine's device SDK and KEL
// transports call: they record each call with its arguments, answer as the
// test sets them up, and can hold the KEL open until the test lets it go
// (a connect that takes its time). They run on the engine's worker and the
// KEL connect thread, so everything here is guarded by one lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "upgrade/upgrade_library_calls_win.h"

namespace upgrade_panel_test {

struct FakeLibraryState {
  // Answers.
  DevLibHandle openHandle = 5;  // written by the open; 0: the open fails
  std::int32_t registerResult = kKelOk;
  std::int32_t updateResult = kKelOk;
  DevLibHandle sdkHandle = 9;  // the session a device SDK login gives; 0: none
  std::int32_t sdkUpgradeResult = 1;
  bool holdOpen = false;  // the open waits until Release()

  // What the transports gave, in order: "sdkLogin", "sdkUpgrade 9 <path>",
  // "sdkLogout 9", "open <address> <port> <user> <password>", "register 5",
  // "info 5", "update 5 <path>", "close 5".
  std::vector<std::string> calls;
  std::vector<DeviceLoginRecord> sdkLogins;
  KelServerMessageProc messageCallback = nullptr;
  void* messageUser = nullptr;
  KelUpdateProgressProc progressCallback = nullptr;
  void* progressUser = nullptr;
  DWORD openThread = 0;  // the thread the open ran on
};

class FakeLibraries {
 public:
  FakeLibraries();
  ~FakeLibraries();
  // The calls that point at these fakes.
  UpgradeLibraryCalls Calls() const;
  // Starts afresh. A test lets its held opens go (Release) before its
  // window goes, whose close waits for the connect worker.
  void Reset();
  // Lets a held open go on.
  void Release();
  // True once an open has started (and, when held, is waiting).
  bool WaitForOpen(DWORD timeoutMs);
  // A copy of the state, taken under the lock.
  FakeLibraryState State();
  // Changes the state under the lock.
  template <typename Change>
  void Set(Change change) {
    std::lock_guard<std::mutex> guard(lock_);
    change(state_);
  }

 private:
  friend struct FakeEntryPoints;
  std::mutex lock_;
  FakeLibraryState state_;
  HANDLE released_;     // manual reset: held opens go on
  HANDLE openStarted_;  // manual reset
};

// The one instance the fake entry points report to.
FakeLibraries& Fakes();

}  // namespace upgrade_panel_test
