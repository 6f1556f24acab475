// Broadcast-and-collect client used by the probe tool and the network tests.
#include "sim/probe_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/byte_io.h"
#include "sim/event_loop.h"

namespace tessaly::sim {

namespace {
// Replies longer than this are cut; MSG_TRUNC still reports the full length in wireSize.
constexpr std::size_t kProbeBufferSize = 4096;
constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
}  // namespace

// Opens the named namespace file under /run/netns and switches the calling thread's network
// namespace with setns; the descriptor is closed on success and on failure.
bool EnterNamedNamespace(const std::string& name, std::string& error) {
  std::string path = "/run/netns/" + name;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = setns(fd, CLONE_NEWNET) == 0;
  if (!ok) error = "setns " + path + ": " + std::strerror(errno);
  close(fd);
  return ok;
}

// IPv4 only, loopback skipped, in host byte order; an empty list when getifaddrs fails.
std::vector<std::uint32_t> LocalAddresses() {
  std::vector<std::uint32_t> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)) continue;
    sockaddr_in sin{};
    std::memcpy(&sin, a->ifa_addr, sizeof sin);
    out.push_back(ntohl(sin.sin_addr.s_addr));
  }
  freeifaddrs(list);
  return out;
}

// Binds one socket to each local address on an ephemeral port, so each reply comes back to the
// socket that sent the request. Any socket, bind or send failure closes every socket and returns
// false. Replies are appended to `replies`, which is not cleared.
bool Probe(RequestKind kind, const std::vector<std::uint32_t>& localAddresses, std::uint32_t waitMs,
           std::vector<ProbeReply>& replies, std::string& error) {
  std::vector<pollfd> fds;
  std::vector<std::uint32_t> bound;
  auto closeAll = [&] {
    for (const pollfd& p : fds) close(p.fd);
  };
  for (std::uint32_t addr : localAddresses) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(addr);
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      error = "socket for " + DottedText(addr) + ": " + std::strerror(errno);
      if (fd >= 0) close(fd);
      closeAll();
      return false;
    }
    fds.push_back(pollfd{fd, POLLIN, 0});
    bound.push_back(addr);
  }
  // Taken before the first send, so elapsedMs and the deadline count from the start of sending.
  std::uint64_t start = EventLoop::NowMs();
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // Built per bound address, so each request carries the address it is sent from.
    std::vector<std::uint8_t> request = BuildRequest(kind, bound[i]);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kDiscoveryPort);
    to.sin_addr.s_addr = htonl(kLimitedBroadcast);
    if (sendto(fds[i].fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
      error = "send from " + DottedText(bound[i]) + ": " + std::strerror(errno);
      closeAll();
      return false;
    }
  }
  // The poll timeout is recomputed on each pass; with waitMs 1000 and a reply after 300 ms, the
  // next poll waits about 700 ms.
  std::uint64_t deadline = start + waitMs;
  for (;;) {
    std::uint64_t now = EventLoop::NowMs();
    if (now >= deadline) break;
    int n = poll(fds.data(), fds.size(), static_cast<int>(deadline - now));
    // A timeout or an interrupted poll goes back to the deadline check.
    if (n <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      ProbeReply r;
      r.bytes.resize(kProbeBufferSize);
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      // Reads one datagram per ready socket per pass; any others still queued are picked up by the
      // next poll.
      ssize_t got = recvfrom(fds[i].fd, r.bytes.data(), r.bytes.size(), MSG_TRUNC,
                             reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (got < 0) continue;
      sockaddr_in self{};
      socklen_t selfLen = sizeof self;
      // Learns the ephemeral port the kernel gave at bind.
      getsockname(fds[i].fd, reinterpret_cast<sockaddr*>(&self), &selfLen);
      r.wireSize = static_cast<std::size_t>(got);
      // Trimmed to the bytes actually received: the true size, capped at the buffer.
      r.bytes.resize(std::min(r.wireSize, kProbeBufferSize));
      r.localAddress = bound[i];
      r.localPort = ntohs(self.sin_port);
      r.fromIp = ntohl(from.sin_addr.s_addr);
      r.fromPort = ntohs(from.sin_port);
      r.elapsedMs = EventLoop::NowMs() - start;
      replies.push_back(std::move(r));
    }
  }
  closeAll();
  return true;
}

// The layout is chosen by exact wire size, magic and command together; each layout keeps its
// fields at different offsets, and anything else is reported with its magic and command.
std::string DescribeReply(const ProbeReply& reply) {
  ByteReader r(reply.bytes.data(), reply.bytes.size());
  std::string head = DottedText(reply.fromIp) + ":" + std::to_string(reply.fromPort) + " -> " +
                     DottedText(reply.localAddress) + " +" + std::to_string(reply.elapsedMs) + "ms " +
                     std::to_string(reply.wireSize) + " bytes";
  std::string magic = r.raw(0, 11);
  int command = r.u8(12);
  std::string body;
  // Texts are cut at their field's end so an unterminated one reads sanely.
  auto text = [&](std::size_t off, std::size_t size) {
    std::string field = r.raw(off, size);
    return ByteReader(field.data(), field.size()).cstring(0);
  };
  if (reply.wireSize == kSearchReplyOldSize && magic == "search....." && command == kCommandReply) {
    body = "SearchReplyOld type=" + text(13, 10) + " name=\"" + text(90, 64) + "\" ip=" + text(60, 30);
  } else if (reply.wireSize == kSearchReplySize && magic == "searching.." && command == kCommandReply) {
    body = "SearchReply type=" + text(13, 10) + " code=" + std::to_string(r.i32le(224)) + " name=\"" +
           text(94, 64) + "\" ip=" + text(30, 16) + " fw=\"" + text(158, 66) + "\"";
  } else if (reply.wireSize == kSearchReplyExSize && magic == "searching.." && command == kCommandReplyEx) {
    body = "SearchReplyEx type=" + text(304, 10) + " code=" + std::to_string(r.i32le(300)) + " name=\"" +
           text(144, 64) + "\" ip=" + text(24, 16) + " mac=" + text(104, 40);
  } else {
    body = "not a well-formed reply (magic \"" + magic + "\", command " + std::to_string(command) + ")";
  }
  return head + "  " + body;
}

}  // namespace tessaly::sim
