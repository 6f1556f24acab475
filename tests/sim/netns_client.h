// Blocking clients for the namespace tests: raw HTTP exchanges and UDP
// datagrams from inside the simulator's tool namespace, each on a thread of
// its own so the test thread's namespace never changes.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sim/event_loop.h"
#include "sim/probe_client.h"

namespace tessaly::sim::nettest {

// Runs `fn` on a thread inside /run/netns/<netns>; false when that fails.
inline bool InNetns(const std::string& netns, const std::function<void()>& fn) {
  bool ok = false;
  std::thread t([&] {
    std::string error;
    ok = EnterNamedNamespace(netns, error);
    if (ok) fn();
  });
  t.join();
  return ok;
}

struct HttpResult {
  bool connected = false;
  bool closedByPeer = false;  // the server closed before the time ran out
  std::string bytes;          // everything received
  std::uint64_t firstByteMs = 0;
};

// Connects to ip:port, sends `request`, reads until the peer closes, `waitMs`
// pass, or `maxBytes` arrived.
inline HttpResult HttpExchange(std::uint32_t ip, std::uint16_t port, const std::string& request, std::uint32_t waitMs,
                               std::size_t maxBytes = 4 * 1024 * 1024) {
  HttpResult r;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(ip);
  std::uint64_t start = EventLoop::NowMs();
  // A connect without a peer would wait for the kernel's SYN retries.
  if (fd < 0) return r;
  fcntl(fd, F_SETFL, O_NONBLOCK);
  int rc = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  pollfd w{fd, POLLOUT, 0};
  int err = 0;
  socklen_t errLen = sizeof err;
  if ((rc != 0 && errno != EINPROGRESS) || (rc != 0 && poll(&w, 1, static_cast<int>(waitMs)) <= 0) ||
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0 || err != 0) {
    close(fd);
    return r;
  }
  fcntl(fd, F_SETFL, 0);
  r.connected = true;
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buf[65536];
  for (;;) {
    std::uint64_t now = EventLoop::NowMs();
    if (now - start >= waitMs || r.bytes.size() >= maxBytes) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(waitMs - (now - start))) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      r.closedByPeer = true;
      break;
    }
    if (r.bytes.empty()) r.firstByteMs = EventLoop::NowMs() - start;
    r.bytes.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return r;
}

struct Datagram {
  std::uint32_t fromIp = 0;
  std::string bytes;
  std::uint64_t elapsedMs = 0;
};

// Sends `bytes` from a socket bound to `localIp` (port chosen by the system)
// to toIp:toPort (broadcast allowed) and collects what comes back in `waitMs`.
inline std::vector<Datagram> UdpExchange(std::uint32_t localIp, std::uint32_t toIp, std::uint16_t toPort,
                                         const std::string& bytes, std::uint32_t waitMs) {
  std::vector<Datagram> out;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(localIp);
  bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(toPort);
  to.sin_addr.s_addr = htonl(toIp);
  std::uint64_t start = EventLoop::NowMs();
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  char buf[65536];
  for (;;) {
    std::uint64_t now = EventLoop::NowMs();
    if (now - start >= waitMs) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(waitMs - (now - start))) <= 0) continue;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) continue;
    out.push_back(Datagram{ntohl(from.sin_addr.s_addr), std::string(buf, static_cast<std::size_t>(n)),
                           EventLoop::NowMs() - start});
  }
  close(fd);
  return out;
}

}  // namespace tessaly::sim::nettest
