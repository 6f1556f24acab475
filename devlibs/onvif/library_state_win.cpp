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
// The account the next searches use; no password means none.
std::string g_searchUser;
SecretText g_searchPassword;

// How long TM_NET_Cleanup waits for the library's threads once every search
// is stopped and every session logged out; they end within moments, so this
// is only reached when one hangs (in a host name lookup or a callback).
constexpr std::uint32_t kThreadsEndWaitMs = 10000;

// A table of handles to shared objects, guarded by g_lock.
template <typename T>
class HandleTable {
 public:
  DevLibHandle Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> guard(g_lock);
    // Wraps to 1 after 2^31 - 1 handles, far beyond any process's life.
    g_lastHandle = g_lastHandle == 0x7FFFFFFF ? 1 : g_lastHandle + 1;
    table_[g_lastHandle] = std::move(object);
    return g_lastHandle;
  }
  std::shared_ptr<T> Find(DevLibHandle handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = table_.find(handle);
    return found == table_.end() ? nullptr : found->second;
  }
  // Removes and returns the object; the caller drops it after the lock.
  std::shared_ptr<T> Take(DevLibHandle handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = table_.find(handle);
    if (found == table_.end()) return nullptr;
    std::shared_ptr<T> object = std::move(found->second);
    table_.erase(found);
    return object;
  }
  std::vector<std::shared_ptr<T>> All(bool take) {
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<std::shared_ptr<T>> all;
    for (const auto& entry : table_) all.push_back(entry.second);
    if (take) table_.clear();
    return all;
  }

 private:
  std::map<DevLibHandle, std::shared_ptr<T>> table_;
};

HandleTable<OnvifSearch> g_searches;
HandleTable<OnvifSession> g_sessions;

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

void SetSearchAccount(std::string_view user, const SecretText& password) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (password.empty()) {
    g_searchUser.clear();
    g_searchPassword.Clear();
    return;
  }
  g_searchUser = std::string(user);
  g_searchPassword = password;
}

void CopySearchAccount(std::string& user, SecretText& password) {
  std::lock_guard<std::mutex> guard(g_lock);
  user = g_searchUser;
  password = g_searchPassword;
}

DevLibHandle AddSearch(std::shared_ptr<OnvifSearch> search) { return g_searches.Add(std::move(search)); }
std::shared_ptr<OnvifSearch> FindSearch(DevLibHandle handle) { return g_searches.Find(handle); }
void RemoveSearch(DevLibHandle handle) { g_searches.Take(handle); }

DevLibHandle AddSession(std::shared_ptr<OnvifSession> session) { return g_sessions.Add(std::move(session)); }
std::shared_ptr<OnvifSession> FindSession(DevLibHandle handle) { return g_sessions.Find(handle); }
std::shared_ptr<OnvifSession> TakeSession(DevLibHandle handle) { return g_sessions.Take(handle); }

void StopLibrary() {
  for (const auto& search : g_searches.All(false)) search->Stop();
  for (const auto& session : g_sessions.All(true)) session->Logout();
  WaitForLibraryThreads(kThreadsEndWaitMs);
  g_searches.All(true);
  std::lock_guard<std::mutex> guard(g_lock);
  g_searchUser.clear();
  g_searchPassword.Clear();
  if (g_winsock) {
    WSACleanup();
    g_winsock = false;
  }
}

}  // namespace tessaly::onvif
