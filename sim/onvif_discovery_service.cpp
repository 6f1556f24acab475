// WS-Discovery sockets on the shared event loop.
#include "sim/onvif_discovery_service.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/byte_io.h"
#include "sim/log.h"
#include "sim/onvif_probe.h"
#include "sim/udp_send.h"

namespace tessaly::sim {

namespace {
constexpr int kMaxReadsPerWake = 64;
constexpr char kDeviceInterface[] = "eth0";
}  // namespace

// Grows fds_ and seen_ to cover this index before anything else, so OnReadable, Send and CloseAll
// can index them for every opened device; a device without ONVIF keeps -1 and returns true with no
// socket. On a failure after socket() the descriptor is closed and fds_[i] stays -1.
bool OnvifDiscoveryService::Open(int deviceIndex, std::string& error) {
  std::size_t i = static_cast<std::size_t>(deviceIndex);
  if (fds_.size() <= i) {
    fds_.resize(i + 1, -1);
    seen_.resize(i + 1, 0);
  }
  if (!devices_[i].onvif.enabled) return true;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("WS-Discovery socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  // Lets this socket bind port 3702 while other sockets that also set SO_REUSEADDR hold the same
  // port.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  // Bound to INADDR_ANY, not the device address, so datagrams sent to the multicast group address
  // are delivered to it.
  any.sin_port = htons(kWsDiscoveryPort);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  ip_mreqn group{};
  group.imr_multiaddr.s_addr = htonl(kWsDiscoveryGroup);
  // if_nametoindex gives 0 when the interface is missing, and an ip_mreqn index of 0 leaves the
  // choice of interface to the kernel.
  group.imr_ifindex = static_cast<int>(if_nametoindex(kDeviceInterface));
  // Bind, join and Watch run in this order and stop at the first failure; the socket is only
  // watched once it is bound and joined.
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
      setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0 ||
      !loop_.Watch(fd, EPOLLIN, [this, deviceIndex](std::uint32_t) { OnReadable(deviceIndex); })) {
    error = std::string("WS-Discovery socket: ") + std::strerror(errno);
    close(fd);
    return false;
  }
  fds_[i] = fd;
  return true;
}

// Unwatches before closing so the loop never holds a closed descriptor. Resetting to -1 makes a
// second call, such as the destructor's, do nothing, and makes Send drop ProbeMatches still
// waiting on a timer.
void OnvifDiscoveryService::CloseAll() {
  for (int& fd : fds_) {
    if (fd >= 0) {
      loop_.Unwatch(fd);
      close(fd);
      fd = -1;
    }
  }
}

std::string OnvifDiscoveryService::NewMessageId() {
  std::uniform_int_distribution<std::uint32_t> pick;
  char buf[64];
  // The fixed '4' and 'a' put the version-4 and variant digits in place; each field is masked to
  // its width, e.g. 0x1234ABCD & 0xFFF gives abc.
  std::snprintf(buf, sizeof buf, "urn:uuid:%08x-%04x-4%03x-a%03x-%08x%04x", pick(rng_), pick(rng_) & 0xFFFF,
                pick(rng_) & 0xFFF, pick(rng_) & 0xFFF, pick(rng_), pick(rng_) & 0xFFFF);
  return buf;
}

void OnvifDiscoveryService::OnReadable(int deviceIndex) {
  std::size_t i = static_cast<std::size_t>(deviceIndex);
  const Device& device = devices_[i];
  char buf[kMaxProbeBytes];
  for (int n = 0; n < kMaxReadsPerWake; ++n) {
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    // MSG_TRUNC makes recvfrom return the datagram's full length even when only sizeof buf bytes
    // were copied, which is what the size check below relies on.
    ssize_t got = recvfrom(fds_[i], buf, sizeof buf, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLen);
    // A negative result on this non-blocking socket ends the drain until the next readable event.
    if (got < 0) return;
    // An off device still reads, so its queue empties, but it throws every datagram away.
    if (device.off) continue;  // off the network: hears nothing
    std::uint32_t fromIp = ntohl(from.sin_addr.s_addr);
    std::uint16_t fromPort = ntohs(from.sin_port);
    std::string where = DeviceLabel(device) + " <- WS-Discovery from " + DottedText(fromIp) + ":" +
                        std::to_string(fromPort);
    if (static_cast<std::size_t>(got) > sizeof buf) {
      LogVerbose(where + ": " + std::to_string(got) + " bytes, too long");
      continue;
    }
    ProbeRequest probe;
    std::string error;
    if (!ParseProbe(std::string_view(buf, static_cast<std::size_t>(got)), probe, error)) {
      LogVerbose(where + ": ignored (" + error + ")");
      continue;
    }
    // Counts only well-formed probes, and counts them before the match test. With dropProbes 2,
    // the first two probes are lost whether they match or not, and the third is the first one
    // judged.
    if (++seen_[i] <= device.onvif.dropProbes) {
      LogVerbose(where + ": Probe " + std::to_string(seen_[i]) + " lost on purpose");
      continue;
    }
    if (!DeviceMatchesProbe(device, probe)) {
      LogVerbose(where + ": Probe does not match");
      continue;
    }
    // Uniform over [0, probeDelayMaxMs] inclusive; a maximum of 0 always gives 0 ms.
    std::uniform_int_distribution<std::uint32_t> pick(0, device.onvif.probeDelayMaxMs);
    std::uint32_t delay = pick(rng_);
    LogVerbose(where + ": Probe " + probe.messageId + ", ProbeMatch in " + std::to_string(delay) + " ms");
    // Built when it is sent, with the device's address at that moment.
    loop_.After(delay, [this, deviceIndex, probe, fromIp, fromPort] {
      // The probe is captured by value because buf and the local are gone when the timer fires.
      // The device is looked up again at that moment, so an address change made during the delay
      // is what the ProbeMatch carries.
      Send(deviceIndex, BuildProbeMatch(devices_[static_cast<std::size_t>(deviceIndex)], probe, NewMessageId()),
           fromIp, fromPort);
    });
  }
}

void OnvifDiscoveryService::Send(int deviceIndex, std::string message, std::uint32_t toIp, std::uint16_t toPort) {
  std::size_t i = static_cast<std::size_t>(deviceIndex);
  // The socket may have been closed while the timer ran; the message is then dropped without a log
  // line.
  if (fds_[i] < 0) return;
  const Device& device = devices_[i];
  // Sent from device.net.ip as it is now, so the reply's source is the device's current address.
  if (!SendUdpFrom(fds_[i], message.data(), message.size(), device.net.ip, toIp, toPort)) {
    LogLine(DeviceLabel(device) + " -> ProbeMatch to " + DottedText(toIp) + " failed: " + std::strerror(errno));
    return;
  }
  LogVerbose(DeviceLabel(device) + " -> ProbeMatch (" + std::to_string(message.size()) + " bytes) to " +
             DottedText(toIp) + ":" + std::to_string(toPort));
}

}  // namespace tessaly::sim
