// One device link session on a library thread: it connects, runs the
// protocol's client (devlibs/link/core) over the socket, streams a package
// from its file when asked, and hands every notice to the library's sink.
// Notices go out on the session thread with no lock of the session held, and
// none after Stop() has returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "devlibs/link/core/link_client.h"
#include "devlibs/link/link_socket_win.h"
#include "devlibs/link/package_file_win.h"
#include "devlibs/link/session_thread_win.h"

namespace tessaly::devlink {

struct LinkTarget {
  std::string address;  // dotted IPv4
  int port = 0;
  std::uint32_t connectMs = 5000;
  std::uint32_t connectRetries = 0;
};

struct LinkLogin {
  std::string userName;  // UTF-8
  std::string password;  // UTF-8; dropped once the proof is made
  std::uint8_t helloFlags = 0;
};

class LinkNoticeSink {
 public:
  virtual ~LinkNoticeSink() = default;
  // On the session thread. The session's own flags (LoggedIn, ...) already
  // tell the state after the notice.
  virtual void OnNotice(const LinkNotice& notice) = 0;
};

class LinkSession {
 public:
  // `sink` must outlive Stop().
  LinkSession(const LinkDialect& dialect, const LinkTimes& times, LinkTarget target, LinkLogin login,
              LinkNoticeSink& sink);
  ~LinkSession();
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  // Starts the thread; false when it could not start (nothing will follow).
  // The thread holds `keepAlive` (the owner of this session and of the
  // sink) until it ends, so the owner may be dropped from a notice.
  bool Start(std::shared_ptr<void> keepAlive);

  enum class UpgradeStart { kStarted, kNoSession, kBusy };
  // Hands `package` to the session, which asks the device to take it.
  UpgradeStart BeginUpgrade(std::unique_ptr<PackageFile> package);

  bool LoggedIn() const { return loggedIn_.load(); }
  bool Ended() const { return ended_.load(); }

  // Ends the session (a Bye when idle) and waits until its thread has ended,
  // serving sent messages meanwhile. On the session thread itself (from a
  // notice) it only asks the thread to end after the notice.
  void Stop();

 private:
  void Run();
  bool ConnectAndStart(LinkClient& client, LinkSocket& socket);
  void Exchange(LinkClient& client, LinkSocket& socket);
  void TakeRequests(LinkClient& client, std::uint64_t nowMs);
  void FeedPackage(LinkClient& client);
  void Deliver(LinkClient& client);

  const LinkDialect& dialect_;
  const LinkTimes times_;
  const LinkTarget target_;
  LinkLogin login_;
  LinkNoticeSink& sink_;
  SessionThread thread_;

  // Signalled for a stop or a new request, so the session thread never
  // polls; manual reset, reset by the session thread before it looks.
  HANDLE wake_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> loggedIn_{false};
  std::atomic<bool> ended_{false};

  std::mutex lock_;                       // guards the two below
  bool upgradeBusy_ = false;              // from BeginUpgrade until the upgrade's outcome
  std::unique_ptr<PackageFile> request_;  // a package not yet taken by the session thread

  std::unique_ptr<PackageFile> package_;  // session thread only
};

}  // namespace tessaly::devlink
