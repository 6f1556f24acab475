// Device sockets of the discovery protocol on the shared event loop.
#include "sim/discovery_service.h"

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
#include "sim/udp_send.h"

namespace tessaly::sim {

namespace {
// Datagrams read per wake-up of one socket, so one busy device cannot
// starve the others.
constexpr int kMaxReadsPerWake = 64;
// What makes an on-cue device send the answers it holds.
constexpr char kCue[] = "cue";
constexpr std::size_t kCueSize = 3;
// A flood goes out in slices of this many replies, one timer each.
constexpr std::uint32_t kFloodSlice = 50;

std::string Endpoint(std::uint32_t ip, std::uint16_t port) { return DottedText(ip) + ":" + std::to_string(port); }
}  // namespace

// Grows fds_ so the index is valid, opens a non-blocking socket so OnReadable can read until
// recvfrom fails, and watches it with a handler that carries the device index. On any failure the
// fd is closed and the device's slot stays -1.
bool DiscoveryService::Open(int deviceIndex, std::string& error) {
  // Slots of devices not yet opened are filled with -1, which Send, SendFloodSlice and SendFrom
  // treat as closed.
  if (fds_.size() <= static_cast<std::size_t>(deviceIndex)) fds_.resize(deviceIndex + 1, -1);
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("discovery socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(kDiscoveryPort);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // Bound to every address of the namespace: the requests are broadcasts,
  // which a socket bound to the device's unicast address would never see.
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
      !loop_.Watch(fd, EPOLLIN, [this, deviceIndex](std::uint32_t) { OnReadable(deviceIndex); })) {
    // errno comes from bind, or from the epoll_ctl inside Watch when bind succeeded.
    error = std::string("discovery bind: ") + std::strerror(errno);
    close(fd);
    return false;
  }
  // The fd is stored only after bind and watch both succeeded.
  fds_[deviceIndex] = fd;
  return true;
}

// Unwatches before closing, as the loop requires, and resets each slot to -1 so timers that fire
// later send nothing and a second call, as from the destructor, skips them.
void DiscoveryService::CloseAll() {
  for (int& fd : fds_) {
    if (fd >= 0) {
      loop_.Unwatch(fd);
      close(fd);
      fd = -1;
    }
  }
}

// Reads at most kMaxReadsPerWake datagrams; recvfrom failing, as it does with EAGAIN once the
// socket is empty, ends the wake. The watch is EPOLLIN without EPOLLET, so datagrams left after 64
// reads wake the loop again.
void DiscoveryService::OnReadable(int deviceIndex) {
  const Device& device = devices_[deviceIndex];
  std::uint8_t buf[kMaxRequestSize];
  for (int i = 0; i < kMaxReadsPerWake; ++i) {
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t n = recvfrom(fds_[deviceIndex], buf, sizeof buf, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) return;
    std::size_t size = static_cast<std::size_t>(n);
    // A device that is off the network hears nothing (broadcasts still
    // reach its socket without an address).
    if (device.off) continue;
    std::uint32_t fromIp = ntohl(from.sin_addr.s_addr);
    std::uint16_t fromPort = ntohs(from.sin_port);
    // MSG_TRUNC reports the real length, so an overlong datagram fails the
    // size check instead of passing as its first bytes.
    RequestKind kind = size <= sizeof buf ? ClassifyRequest(buf, size) : RequestKind::None;
    // The cue is checked before anything else acts on the datagram, so "cue" from any sender
    // releases the held answers. Devices without OnCue pass those three bytes on like any other
    // unknown datagram.
    if (device.Has(Misbehaviour::OnCue) && size == kCueSize && std::memcmp(buf, kCue, kCueSize) == 0) {
      ReleaseHeld(deviceIndex);
      continue;
    }
    // Only unrecognised datagrams that fit in buf reach the other handler, because buf holds just
    // the first bytes of a longer one. A true return means the handler took the datagram, and
    // nothing is logged here.
    if (kind == RequestKind::None && size <= sizeof buf && other_ && other_(deviceIndex, buf, size, fromIp, fromPort))
      continue;
    if (kind == RequestKind::None || !DeviceAnswers(device, kind)) {
      LogVerbose(DeviceLabel(device) + " <- " + std::to_string(size) + "-byte " + RequestName(kind) + " from " +
                 Endpoint(fromIp, fromPort) + ": ignored");
      continue;
    }
    std::string local = RequestLocalAddress(kind, buf, size);
    LogVerbose(DeviceLabel(device) + " <- " + RequestName(kind) + " from " + Endpoint(fromIp, fromPort) +
               (local.empty() ? "" : " (local address \"" + local + "\")"));
    // The receive time is taken here so that Send can log how long the delay and the send took.
    Answer(deviceIndex, kind, fromIp, fromPort, EventLoop::NowMs());
  }
}

// Misbehaviours are checked in a fixed order: Silent wins over OnCue, OnCue over flooding, and
// flooding over the ordinary random delay.
void DiscoveryService::Answer(int deviceIndex, RequestKind kind, std::uint32_t toIp, std::uint16_t toPort,
                              std::uint64_t receivedMs) {
  const Device& device = devices_[deviceIndex];
  if (device.Has(Misbehaviour::Silent)) {
    LogVerbose(DeviceLabel(device) + " stays silent");
    return;
  }
  if (device.Has(Misbehaviour::OnCue)) {
    // A later request of the same kind overwrites the held requester, so the cue answers only the
    // last requester of each kind.
    held_[{deviceIndex, kind}] = Requester{toIp, toPort};
    LogVerbose(DeviceLabel(device) + " holds its answer until cued");
    return;
  }
  if (device.floodCount > 0) {
    Flood(deviceIndex, kind, toIp, toPort);
    return;
  }
  // Draws from the inclusive range with the seeded generator, so the same seed and the same order
  // of requests give the same delays; a range of 0 to 0 always sends at once.
  std::uniform_int_distribution<std::uint32_t> pick(device.delayMinMs, device.delayMaxMs);
  std::uint32_t delay = pick(rng_);
  // A zero delay sends inline rather than through a timer.
  if (delay == 0) {
    Send(deviceIndex, kind, toIp, toPort, receivedMs);
    return;
  }
  // Captures the index rather than a Device reference, so Send reads the device's state when the
  // timer fires.
  loop_.After(delay, [this, deviceIndex, kind, toIp, toPort, receivedMs] {
    Send(deviceIndex, kind, toIp, toPort, receivedMs);
  });
}

void DiscoveryService::Send(int deviceIndex, RequestKind kind, std::uint32_t toIp, std::uint16_t toPort,
                            std::uint64_t receivedMs) {
  // A timer can fire after CloseAll; a closed slot drops the reply without a log line.
  if (fds_[deviceIndex] < 0) return;
  const Device& device = devices_[deviceIndex];
  // Built at send time: the reply carries the device's state as it is now.
  std::vector<std::uint8_t> reply = BuildReply(kind, device);
  // Twice sends the same bytes back to back; the first failure stops the loop and is logged with
  // the errno SendFrom left.
  int copies = device.Has(Misbehaviour::Twice) ? 2 : 1;
  for (int i = 0; i < copies; ++i) {
    if (!SendFrom(deviceIndex, reply, device.net.ip, toIp, toPort)) {
      LogLine(DeviceLabel(device) + " -> " + ReplyName(kind) + " to " + Endpoint(toIp, toPort) +
              " failed: " + std::strerror(errno));
      return;
    }
  }
  LogVerbose(DeviceLabel(device) + " -> " + ReplyName(kind) + " (" + std::to_string(reply.size()) + " bytes" +
             (copies > 1 ? ", twice" : "") + ") to " + Endpoint(toIp, toPort) + " after " +
             std::to_string(EventLoop::NowMs() - receivedMs) + " ms");
}

// Walks the whole map because it is keyed by device and kind; erase returns the next iterator, so
// removing entries during the walk stays valid. Held answers go out at once, and the receive time
// is now, so the logged delay is near zero.
void DiscoveryService::ReleaseHeld(int deviceIndex) {
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->first.first != deviceIndex) {
      ++it;
      continue;
    }
    Send(deviceIndex, it->first.second, it->second.ip, it->second.port, EventLoop::NowMs());
    it = held_.erase(it);
  }
}

// Schedules floodCount replies in slices of kFloodSlice, each timed in proportion to its first
// index across the delay span. Example: floodCount 120 with delays 100 to 400 ms gives slices of
// 50, 50 and 20 replies, starting at indices 0, 50 and 100, sent at 100, 100+300*50/120 = 225 and
// 100+300*100/120 = 350 ms.
void DiscoveryService::Flood(int deviceIndex, RequestKind kind, std::uint32_t toIp, std::uint16_t toPort) {
  const Device& device = devices_[deviceIndex];
  const std::uint32_t span = device.delayMaxMs - device.delayMinMs;
  for (std::uint32_t first = 0; first < device.floodCount; first += kFloodSlice) {
    const std::uint32_t count = std::min(kFloodSlice, device.floodCount - first);
    const std::uint32_t at =
        device.delayMinMs + static_cast<std::uint32_t>(std::uint64_t{span} * first / device.floodCount);
    loop_.After(at, [this, deviceIndex, kind, toIp, toPort, first, count] {
      SendFloodSlice(deviceIndex, kind, toIp, toPort, first, count);
    });
  }
  LogVerbose(DeviceLabel(device) + " floods " + Endpoint(toIp, toPort) + " with " +
             std::to_string(device.floodCount) + " devices");
}

void DiscoveryService::SendFloodSlice(int deviceIndex, RequestKind kind, std::uint32_t toIp, std::uint16_t toPort,
                                      std::uint32_t first, std::uint32_t count) {
  if (fds_[deviceIndex] < 0) return;
  // A copy that is altered for each reply, so every flooded answer claims its own address and MAC
  // while the real device stays unchanged.
  Device made = devices_[deviceIndex];
  // The low three MAC bytes read as one 24-bit number; reply i carries this number plus i, so
  // bytes 00:00:ff plus 1 become 00:01:00.
  const std::uint32_t macLow = static_cast<std::uint32_t>(made.mac[3]) << 16 | made.mac[4] << 8 | made.mac[5];
  for (std::uint32_t i = first; i < first + count; ++i) {
    // Reply i claims the device's address plus i, but each datagram still leaves from the device's
    // real address.
    made.net.ip = devices_[deviceIndex].net.ip + i;
    const std::uint32_t mac = macLow + i;
    made.mac[3] = static_cast<std::uint8_t>(mac >> 16);
    made.mac[4] = static_cast<std::uint8_t>(mac >> 8);
    made.mac[5] = static_cast<std::uint8_t>(mac);
    // A full socket buffer loses this reply, as a real flood would.
    SendFrom(deviceIndex, BuildReply(kind, made), devices_[deviceIndex].net.ip, toIp, toPort);
  }
}

// Checks the index and the slot before touching fds_, setting errno to EBADF so that callers log
// this case the same way as a failed send.
bool DiscoveryService::SendFrom(int deviceIndex, const std::vector<std::uint8_t>& bytes, std::uint32_t sourceIp,
                                std::uint32_t toIp, std::uint16_t toPort) {
  if (deviceIndex < 0 || static_cast<std::size_t>(deviceIndex) >= fds_.size() || fds_[deviceIndex] < 0) {
    errno = EBADF;
    return false;
  }
  return SendUdpFrom(fds_[deviceIndex], bytes.data(), bytes.size(), sourceIp, toIp, toPort);
}

}  // namespace tessaly::sim
