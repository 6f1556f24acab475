// Login verdicts handed from a library thread to a waiting thread.
#include "netconfig/login_event_waiter_win.h"

// An auto-reset event, initially unsignalled. If creation fails, every Wait returns kNone.
LoginEventWaiter::LoginEventWaiter() : m_event(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

LoginEventWaiter::~LoginEventWaiter() {
  if (m_event != nullptr) ::CloseHandle(m_event);
}

tessaly::LoginEvents LoginEventWaiter::Events() { return tessaly::LoginEvents{&LoginEventWaiter::OnEvent, this}; }

// Runs on a library thread. Exceptions are swallowed so none crosses the __stdcall boundary.
void __stdcall LoginEventWaiter::OnEvent(std::int32_t, std::int32_t eventCode, void*, void* user) {
  try {
    auto* self = static_cast<LoginEventWaiter*>(user);
    if (self == nullptr) return;
    if (eventCode == static_cast<std::int32_t>(DeviceEvent::LoginAccepted)) {
      // The verdict is stored before SetEvent, so the woken Wait reads it.
      self->m_verdict = static_cast<int>(Verdict::kAccepted);
    } else if (eventCode == static_cast<std::int32_t>(DeviceEvent::LoginRefused)) {
      self->m_verdict = static_cast<int>(Verdict::kRefused);
    } else {
      return;
    }
    ::SetEvent(self->m_event);
  } catch (...) {
  }
}

LoginEventWaiter::Verdict LoginEventWaiter::Wait(DWORD ms) {
  if (m_event == nullptr || ::WaitForSingleObject(m_event, ms) != WAIT_OBJECT_0) return Verdict::kNone;
  // Resetting to kNone reports each verdict once. Two verdicts before a Wait leave only the later
  // one.
  return static_cast<Verdict>(m_verdict.exchange(static_cast<int>(Verdict::kNone)));
}
