// The device link sessions of every device on the simulator's event loop:
// device SDK sessions that the web port hands over (their first bytes are
// the SDK magic) and KEL sessions on port 4000. Each connection runs one
// LinkDevice; this file moves its bytes, paces them for `session_rate`,
// and carries out its stalls, resets, closes and the device's restart.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/device.h"
#include "sim/device_power.h"
#include "sim/event_loop.h"
#include "sim/http_server.h"
#include "sim/link_device.h"
#include "sim/openssl_crypto.h"

namespace tessaly::sim {

constexpr std::uint16_t kKelPort = 4000;
// How often each session's timers and pacing are looked at.
constexpr std::uint32_t kLinkTickMs = 100;
// A stalled session is closed after this long if the client never does.
constexpr std::uint32_t kLinkStallHoldMs = 120000;
// After an installed upgrade: the result's way out before the restart.
constexpr std::uint32_t kRebootDelayMs = 200;
// At the restart: the Bye's way out before the device leaves the network.
constexpr std::uint32_t kPowerOffDelayMs = 100;
// After a close: how long the client gets to read the last bytes.
constexpr std::uint32_t kLinkLingerMs = 2000;
constexpr std::size_t kMaxLinkSessions = 1024;

class LinkServer {
 public:
  LinkServer(EventLoop& loop, std::vector<Device>& devices, DevicePower& power)
      : loop_(loop), devices_(devices), power_(power) {}
  ~LinkServer() { CloseAll(); }
  LinkServer(const LinkServer&) = delete;
  LinkServer& operator=(const LinkServer&) = delete;

  // Routes connections of the web ports that open with the SDK magic here.
  void AttachSdk(HttpServer& http);
  // Listens on port 4000 for device `index` when it takes KEL sessions; call
  // inside the device's namespace.
  bool OpenKel(int index, std::string& error);

  // The device restarts after an installed upgrade: every link session of
  // it ends (KEL sessions hear that it restarts; each is told Bye, reboot,
  // and closed), then it leaves the network for its off_time (for good
  // with never-back) through DevicePower, and comes back.
  void RebootAfterUpgrade(int index);

  void CloseAll();
  std::size_t SessionCount() const { return sessions_.size(); }

 private:
  struct Session {
    int device = 0;
    std::uint64_t serial = 0;
    std::unique_ptr<LinkDevice> engine;
    std::uint64_t budget = 0;      // bytes it may still read this tick (pacing)
    bool paced = false;
    bool closing = false;          // output flushed, waiting for the client to close
    std::uint64_t stalledSinceMs = 0;
    bool rebootScheduled = false;
  };

  void AdoptSdk(int fd, int index, const HttpPeer& peer, const std::string& firstBytes);
  void AcceptKel(int listenFd, int index);
  void Start(int fd, int index, const devlink::LinkDialect& dialect, const std::string& firstBytes);
  LinkDeviceProfile ProfileOf(const Device& d, const devlink::LinkDialect& dialect) const;

  void OnEvent(int fd, std::uint32_t events);
  void Read(int fd, Session& s);
  void Tick(int fd, std::uint64_t serial);
  // Writes what the engine has, logs its lines, and carries out its action.
  void Pump(int fd, Session& s);
  void Watch(int fd, Session& s);
  void Drop(int fd, bool reset = false);

  EventLoop& loop_;
  std::vector<Device>& devices_;
  DevicePower& power_;
  OpenSslHmacSha256 hmac_;
  OpenSslRandom random_;
  std::unordered_map<int, Session> sessions_;
  std::map<int, int> kelListeners_;  // device index -> fd
  std::map<int, LinkDeviceShared> shared_;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace tessaly::sim
