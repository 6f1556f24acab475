// Handle tables and start/stop of the library.
#include "devlibs/onvif/library_state_win.h"

#include <winsock2.h>

#include <map>
#include <mutex>
#include <vector>

#include "devlibs/onvif/library_threads_win.h"

namespace tessaly::onvif {

namespace {

std::mutex g_lock;
bool g_winsock = false;
WaitTimes g_times;
DevLibHandle g_lastHandle = 0;
std::map<DevLibHandle, std::shared_ptr<OnvifSearch>> g_searches;
std::map<DevLibHandle, std::shared_ptr<OnvifSession>> g_sessions;

DevLibHandle NextHandle() {
  // Wraps to 1 after 2^31 - 1 handles, far beyond any process's life.
  g_lastHandle = g_lastHandle == 0x7FFFFFFF ? 1 : g_lastHandle + 1;
  return g_lastHandle;
}

}  // namespace

bool StartLibrary() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_winsock) {
    WSADATA data;
    g_winsock = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  return g_winsock;
}

void SetWaitTimes(const WaitTimes& times) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_times = times;
}

WaitTimes CurrentWaitTimes() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_times;
}

DevLibHandle AddSearch(std::shared_ptr<OnvifSearch> search) {
  std::lock_guard<std::mutex> guard(g_lock);
  const DevLibHandle handle = NextHandle();
  g_searches[handle] = std::move(search);
  return handle;
}

std::shared_ptr<OnvifSearch> FindSearch(DevLibHandle handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  const auto found = g_searches.find(handle);
  return found == g_searches.end() ? nullptr : found->second;
}

void RemoveSearch(DevLibHandle handle) {
  // The search, if this was its last owner, goes only after the lock.
  std::shared_ptr<OnvifSearch> search;
  std::lock_guard<std::mutex> guard(g_lock);
  const auto found = g_searches.find(handle);
  if (found == g_searches.end()) return;
  search.swap(found->second);
  g_searches.erase(found);
}

DevLibHandle AddSession(std::shared_ptr<OnvifSession> session) {
  std::lock_guard<std::mutex> guard(g_lock);
  const DevLibHandle handle = NextHandle();
  g_sessions[handle] = std::move(session);
  return handle;
}

std::shared_ptr<OnvifSession> FindSession(DevLibHandle handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  const auto found = g_sessions.find(handle);
  return found == g_sessions.end() ? nullptr : found->second;
}

std::shared_ptr<OnvifSession> TakeSession(DevLibHandle handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  const auto found = g_sessions.find(handle);
  if (found == g_sessions.end()) return nullptr;
  std::shared_ptr<OnvifSession> session = std::move(found->second);
  g_sessions.erase(found);
  return session;
}

void StopLibrary() {
  std::vector<std::shared_ptr<OnvifSearch>> searches;
  std::vector<std::shared_ptr<OnvifSession>> sessions;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    for (auto& [handle, search] : g_searches) searches.push_back(search);
    for (auto& [handle, session] : g_sessions) sessions.push_back(session);
    g_sessions.clear();
  }
  for (const auto& search : searches) search->Stop();
  for (const auto& session : sessions) session->Logout();
  WaitForLibraryThreads();
  std::lock_guard<std::mutex> guard(g_lock);
  g_searches.clear();
  if (g_winsock) {
    WSACleanup();
    g_winsock = false;
  }
}

}  // namespace tessaly::onvif
