// A front end without a window waits here for the login events of a
// network change: its Events() go into the NetworkChange, and Wait returns
// the next login verdict the library delivered (on any thread).
#pragma once

#include <windows.h>

#include <atomic>

#include "netconfig/network_change_engine_win.h"

class LoginEventWaiter {
 public:
  LoginEventWaiter();
  ~LoginEventWaiter();
  LoginEventWaiter(const LoginEventWaiter&) = delete;
  LoginEventWaiter& operator=(const LoginEventWaiter&) = delete;

  // The callback and user data for a login record; valid while this lives.
  tessaly::LoginEvents Events();

  enum class Verdict { kAccepted, kRefused, kNone };
  // The next LoginAccepted or LoginRefused event delivered since the last
  // Wait, waiting at most `ms` for one; kNone when none came. Other events
  // (a lost connection, upgrade progress) are not login verdicts.
  Verdict Wait(DWORD ms);

 private:
  static void __stdcall OnEvent(std::int32_t unused, std::int32_t eventCode, void* data, void* user);

  HANDLE m_event;
  std::atomic<int> m_verdict{static_cast<int>(Verdict::kNone)};
};
