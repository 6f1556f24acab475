// Sockets, pacing and actions of the device link sessions. Timers name their
// session by fd and serial, so a timer that outlives its session does
// nothing.
#include "sim/link_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/byte_io.h"
#include "sim/log.h"
#include "sim/onvif_responses.h"

namespace tessaly::sim {

namespace {

constexpr int kListenBacklog = 16;
constexpr std::size_t kReadChunk = 256 * 1024;

}  // namespace

// Registers the SDK dialect's magic with the HTTP server, so a web-port connection whose first
// bytes match is handed here along with the bytes already read from it.
void LinkServer::AttachSdk(HttpServer& http) {
  const auto& magic = devlink::SdkDialect().magic;
  http.RouteByFirstBytes(std::string(magic.begin(), magic.end()),
                         [this](int index, int fd, std::string firstBytes, const HttpPeer& peer) {
                           AdoptSdk(fd, index, peer, firstBytes);
                         });
}

// Takes over a handed-over socket: it closes it at once when the device has SDK sessions off, or
// starts a session that first replays firstBytes.
void LinkServer::AdoptSdk(int fd, int index, const HttpPeer& peer, const std::string& firstBytes) {
  const Device& d = devices_[static_cast<std::size_t>(index)];
  LogVerbose(DeviceLabel(d) + " <- SDK connection from " + DottedText(peer.ip) + ":" + std::to_string(peer.port));
  if (!d.session.sdk) {
    LogLine(DeviceLabel(d) + ": SDK connection refused (the device takes no SDK sessions)");
    close(fd);
    return;
  }
  Start(fd, index, devlink::SdkDialect(), firstBytes);
}

bool LinkServer::OpenKel(int index, std::string& error) {
  const Device& d = devices_[static_cast<std::size_t>(index)];
  // Repeat calls do nothing: with KEL off, or a listener already recorded for the device, it
  // returns true without opening a socket.
  if (!d.session.kel || kelListeners_.count(index) != 0) return true;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("KEL socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  // Lets the fixed port be bound again at once after an earlier listener left connections in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(kKelPort);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || listen(fd, kListenBacklog) != 0 ||
      !loop_.Watch(fd, EPOLLIN, [this, fd, index](std::uint32_t) { AcceptKel(fd, index); })) {
    error = "KEL port " + std::to_string(kKelPort) + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  // Recorded only after bind, listen and Watch all succeeded; on any failure the socket was closed
  // and error carries the errno text.
  kelListeners_[index] = fd;
  return true;
}

// One readiness event can stand for several queued connections, so it accepts until accept4 fails
// (EAGAIN once the non-blocking queue is empty) and starts a KEL session for each.
void LinkServer::AcceptKel(int listenFd, int index) {
  for (;;) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    Start(fd, index, devlink::KelDialect(), {});
  }
}

LinkDeviceProfile LinkServer::ProfileOf(const Device& d, const devlink::LinkDialect& dialect) const {
  LinkDeviceProfile profile;
  profile.dialect = &dialect;
  profile.userName = d.userName;
  profile.password = d.password;
  profile.misbehaviours = d.session.misbehaviours;
  profile.installMs = d.upgrade.installMs;
  // Rounds milliseconds up to whole seconds: 1500 ms gives (1500+999)/1000 = 2, 1000 gives 1, 0
  // gives 0.
  profile.rebootSeconds = static_cast<std::int32_t>((static_cast<std::uint64_t>(d.upgrade.offMs) + 999) / 1000);
  profile.info.model = d.onvif.model;
  profile.info.firmware = d.firmware;
  profile.info.serial = DeviceSerial(d);
  profile.info.name = d.name;
  profile.info.mac = d.mac;
  profile.info.channels = d.channels;
  return profile;
}

void LinkServer::Start(int fd, int index, const devlink::LinkDialect& dialect, const std::string& firstBytes) {
  // At kMaxLinkSessions open sessions a new connection is closed before any engine is made.
  if (sessions_.size() >= kMaxLinkSessions) {
    close(fd);
    return;
  }
  const Device& d = devices_[static_cast<std::size_t>(index)];
  // operator[] creates the entry, so each failure path below must erase it again.
  Session& s = sessions_[fd];
  s.device = index;
  // The serial tells this session apart from an earlier one that had the same fd number, so stale
  // timers can recognise themselves.
  s.serial = nextSerial_++;
  // shared_[index] is created on a device's first session and the same entry goes to each later
  // session of that device.
  s.engine = std::make_unique<LinkDevice>(ProfileOf(d, dialect), shared_[index], hmac_, random_, EventLoop::NowMs());
  s.paced = d.session.rateKiBs != 0;
  // Bytes allowed per tick: rateKiBs 64 gives 64*1024*100/1000 = 6553 bytes every 100 ms; rate 0
  // means unpaced.
  s.budget = static_cast<std::uint64_t>(d.session.rateKiBs) * 1024 * kLinkTickMs / 1000;
  if (!loop_.Watch(fd, EPOLLIN | EPOLLRDHUP, [this, fd](std::uint32_t events) { OnEvent(fd, events); })) {
    sessions_.erase(fd);
    close(fd);
    return;
  }
  const std::uint64_t serial = s.serial;
  loop_.After(kLinkTickMs, [this, fd, serial] { Tick(fd, serial); });
  // Bytes the HTTP server already took off the socket reach the engine first, so its reply to them
  // can go out in the Pump below.
  if (!firstBytes.empty()) {
    s.engine->Receive(reinterpret_cast<const std::uint8_t*>(firstBytes.data()), firstBytes.size(),
                      EventLoop::NowMs());
  }
  Pump(fd, s);
}

void LinkServer::OnEvent(int fd, std::uint32_t events) {
  auto it = sessions_.find(fd);
  if (it == sessions_.end()) return;
  Session& s = it->second;
  if (events & EPOLLERR) {
    Drop(fd);
    return;
  }
  const LinkAction action = s.engine->Action();
  if ((events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)) != 0) {
    // A stalled or closing session reads nothing more; the client's close
    // ends it.
    if (action == LinkAction::kStall || s.closing || (s.paced && s.budget == 0)) {
      if (events & (EPOLLRDHUP | EPOLLHUP)) Drop(fd);
      return;
    }
    Read(fd, s);
    // Read may have dropped the session and destroyed s; this lookup keeps Pump from touching it.
    if (sessions_.count(fd) == 0) return;
  }
  Pump(fd, s);
}

// Reads until the socket would block, the budget is spent, or the engine wants an action other
// than kNone, so bytes after a close or stall stay in the kernel. recv returning 0 or a hard error
// drops the session.
void LinkServer::Read(int fd, Session& s) {
  // One static buffer serves every session; its bytes are handed to Receive before the next recv
  // overwrites them.
  static std::uint8_t buffer[kReadChunk];
  for (;;) {
    std::size_t want = sizeof buffer;
    if (s.paced) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, s.budget));
    if (want == 0 || s.engine->Action() != LinkAction::kNone) return;
    const ssize_t n = recv(fd, buffer, want, 0);
    if (n > 0) {
      if (s.paced) s.budget -= static_cast<std::uint64_t>(n);
      s.engine->Receive(buffer, static_cast<std::size_t>(n), EventLoop::NowMs());
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    Drop(fd);
    return;
  }
}

void LinkServer::Tick(int fd, std::uint64_t serial) {
  auto it = sessions_.find(fd);
  // A missing session or a different serial means this chain of ticks belongs to a session that
  // ended, so it stops without re-arming.
  if (it == sessions_.end() || it->second.serial != serial) return;
  Session& s = it->second;
  const std::uint64_t now = EventLoop::NowMs();
  if (s.stalledSinceMs != 0 && now - s.stalledSinceMs >= kLinkStallHoldMs) {
    Drop(fd);
    return;
  }
  // The budget is set, not added to: what a tick left unread is lost.
  if (s.paced) s.budget = static_cast<std::uint64_t>(devices_[static_cast<std::size_t>(s.device)].session.rateKiBs) *
                          1024 * kLinkTickMs / 1000;
  s.engine->Tick(now);
  // Re-armed before Read and Pump, which may drop the session; the next tick then finds nothing
  // and stops.
  loop_.After(kLinkTickMs, [this, fd, serial] { Tick(fd, serial); });
  // Paced reading picks up where the budget stopped it.
  if (s.paced && s.engine->Action() == LinkAction::kNone && !s.closing) Read(fd, s);
  if (sessions_.count(fd) != 0) Pump(fd, s);
}

void LinkServer::Pump(int fd, Session& s) {
  const Device& d = devices_[static_cast<std::size_t>(s.device)];
  for (const std::string& line : s.engine->TakeLog()) LogLine(DeviceLabel(d) + ": " + line);
  const LinkAction action = s.engine->Action();
  // A reset wins over queued output: the session is dropped with RST at once.
  if (action == LinkAction::kReset) {
    Drop(fd, true);
    return;
  }
  while (s.engine->OutputSize() > 0) {
    const ssize_t n = send(fd, s.engine->OutputData(), s.engine->OutputSize(), MSG_NOSIGNAL);
    if (n > 0) {
      s.engine->OutputSent(static_cast<std::size_t>(n), EventLoop::NowMs());
      continue;
    }
    // A full send buffer leaves the rest queued; Watch then asks for EPOLLOUT and the next event
    // resumes sending.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    Drop(fd);
    return;
  }
  if (s.engine->OutputSize() == 0 && action == LinkAction::kClose && !s.closing) {
    // Shut the write side first: a close with unread input would reset the
    // connection and could lose the last frames on their way.
    s.closing = true;
    shutdown(fd, SHUT_WR);
    const std::uint64_t serial = s.serial;
    loop_.After(kLinkLingerMs, [this, fd, serial] {
      auto it = sessions_.find(fd);
      if (it != sessions_.end() && it->second.serial == serial) Drop(fd);
    });
  }
  // Waits for the output to be flushed and fires once per session, since rebootScheduled blocks
  // later Pumps from scheduling again.
  if (s.engine->OutputSize() == 0 && action == LinkAction::kReboot && !s.rebootScheduled) {
    s.rebootScheduled = true;
    const int index = s.device;
    loop_.After(kRebootDelayMs, [this, index] { RebootAfterUpgrade(index); });
  }
  // The stall clock starts when the stalled engine has nothing left to send; Tick drops the
  // session kLinkStallHoldMs later.
  if (s.engine->OutputSize() == 0 && action == LinkAction::kStall && s.stalledSinceMs == 0)
    s.stalledSinceMs = EventLoop::NowMs();
  Watch(fd, s);
}

void LinkServer::Watch(int fd, Session& s) {
  // EPOLLRDHUP is always asked for, so the client's close is seen even while reading is paused by
  // a stall, a close or a spent budget.
  std::uint32_t events = EPOLLRDHUP;
  if (s.engine->OutputSize() > 0) events |= EPOLLOUT;
  const bool reading = s.engine->Action() != LinkAction::kStall && !s.closing && !(s.paced && s.budget == 0);
  if (reading) events |= EPOLLIN;
  loop_.Rewatch(fd, events);
}

void LinkServer::RebootAfterUpgrade(int index) {
  const Device& d = devices_[static_cast<std::size_t>(index)];
  LogLine(DeviceLabel(d) + ": restarting after the upgrade");
  std::vector<int> fds;
  // The fds are gathered first because Pump may Drop a session and erase it mid-iteration; each is
  // looked up again before use.
  for (const auto& [fd, s] : sessions_) {
    if (s.device == index) fds.push_back(fd);
  }
  for (int fd : fds) {
    auto it = sessions_.find(fd);
    if (it == sessions_.end()) continue;
    it->second.engine->Reboot();
    Pump(fd, it->second);
  }
  const std::uint32_t offMs = d.Has(UpgradeMisbehaviour::NeverBack) ? DevicePower::kStaysOff : d.upgrade.offMs;
  // The power-off waits kPowerOffDelayMs after the engines were told to reboot, so their last
  // frames can leave first.
  loop_.After(kPowerOffDelayMs, [this, index, offMs] { power_.Reboot(index, offMs); });
}

void LinkServer::Drop(int fd, bool reset) {
  auto it = sessions_.find(fd);
  if (it == sessions_.end()) return;
  // Unwatched before close, while the fd number still names this socket.
  loop_.Unwatch(fd);
  if (reset) {
    // Linger on with a zero time: close sends RST instead of FIN.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  close(fd);
  sessions_.erase(it);
}

void LinkServer::CloseAll() {
  while (!sessions_.empty()) Drop(sessions_.begin()->first);
  for (const auto& [index, fd] : kelListeners_) {
    loop_.Unwatch(fd);
    close(fd);
  }
  kelListeners_.clear();
}

}  // namespace tessaly::sim
