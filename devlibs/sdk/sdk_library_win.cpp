// Winsock's start and end, the wait times and the session table.
#include "devlibs/sdk/sdk_library_win.h"

#include <memory>
#include <mutex>

#include "devlibs/link/handle_table.h"
#include "devlibs/link/winsock_use_win.h"

namespace tessaly::sdk {

namespace {

std::mutex g_lock;  // guards the two below
std::unique_ptr<devlink::WinsockUse> g_winsock;
SdkWaitTimes g_times;
devlink::HandleTable<SdkSession> g_sessions;

}  // namespace

bool StartLibrary() {
  std::lock_guard<std::mutex> guard(g_lock);
  // A WinsockUse that failed to start is replaced so that a later call tries again; one that
  // started is kept, so repeated calls do not start Winsock twice.
  if (g_winsock == nullptr || !g_winsock->started()) g_winsock = std::make_unique<devlink::WinsockUse>();
  return g_winsock->started();
}

void SetWaitTimes(const SdkWaitTimes& times) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_times = times;
}

SdkWaitTimes CurrentWaitTimes() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_times;
}

DevLibHandle Login(const DeviceLoginRecord& record) {
  if (!StartLibrary()) return kNoDevLibHandle;
  // The wait times are copied now; a later SetWaitTimes does not change this session.
  auto session = std::make_shared<SdkSession>(record, CurrentWaitTimes());
  // The session enters the table before it starts, so its handle exists before its first event; if
  // the start fails, it is taken out again.
  const DevLibHandle handle = g_sessions.Add(session);
  if (!session->Start(session, handle)) {
    g_sessions.Take(handle);
    return kNoDevLibHandle;
  }
  return handle;
}

std::shared_ptr<SdkSession> FindSession(DevLibHandle handle) { return g_sessions.Find(handle); }

void Logout(DevLibHandle handle) {
  // Take removes the session first, so no later FindSession can return it while it logs out.
  if (std::shared_ptr<SdkSession> session = g_sessions.Take(handle)) session->Logout();
}

void StopLibrary() {
  // TakeAll empties the table before the sessions are logged out, and all of them are stopped
  // before Winsock is released, so no session uses sockets after the reset.
  for (const std::shared_ptr<SdkSession>& session : g_sessions.TakeAll()) {
    if (session != nullptr) session->Logout();
  }
  std::lock_guard<std::mutex> guard(g_lock);
  g_winsock.reset();
}

}  // namespace tessaly::sdk
