// Plays the discovery protocol for every device: one UDP socket per device on
// port 6789 inside the device's namespace, requests read on the event loop,
// replies sent after the device's delay from a timer, from the device's own
// address to the request's source address and port.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/discovery_protocol.h"
#include "sim/event_loop.h"

namespace tessaly::sim {

class DiscoveryService {
 public:
  DiscoveryService(EventLoop& loop, std::vector<Device>& devices, std::uint32_t seed)
      : loop_(loop), devices_(devices), rng_(seed) {}
  ~DiscoveryService() { CloseAll(); }
  DiscoveryService(const DiscoveryService&) = delete;
  DiscoveryService& operator=(const DiscoveryService&) = delete;

  // Opens the device's socket. Call with the thread inside the device's
  // namespace: the socket stays there.
  bool Open(int deviceIndex, std::string& error);
  void CloseAll();

  // Datagrams that are no search request go to `handler` (modify requests
  // share port 6789); it returns false for bytes it does not know either.
  using DatagramHandler = std::function<bool(int deviceIndex, const std::uint8_t* data, std::size_t size,
                                             std::uint32_t fromIp, std::uint16_t fromPort)>;
  void OnOtherDatagram(DatagramHandler handler) { other_ = std::move(handler); }

  // Sends one datagram from the device's port 6789 with `sourceIp` (an
  // address the device holds, host order) as its source. False with errno.
  bool SendFrom(int deviceIndex, const std::vector<std::uint8_t>& bytes, std::uint32_t sourceIp, std::uint32_t toIp,
                std::uint16_t toPort);

 private:
  void OnReadable(int deviceIndex);
  void Answer(int deviceIndex, RequestKind kind, std::uint32_t toIp, std::uint16_t toPort, std::uint64_t receivedMs);
  void Send(int deviceIndex, RequestKind kind, std::uint32_t toIp, std::uint16_t toPort, std::uint64_t receivedMs);
  // An on-cue device's held answers: the last requester of each kind.
  void ReleaseHeld(int deviceIndex);
  // A flooding device's answers to one request, spread over its delay range.
  void Flood(int deviceIndex, RequestKind kind, std::uint32_t toIp, std::uint16_t toPort);
  void SendFloodSlice(int deviceIndex, RequestKind kind, std::uint32_t toIp, std::uint16_t toPort,
                      std::uint32_t first, std::uint32_t count);

  EventLoop& loop_;
  std::vector<Device>& devices_;
  std::mt19937 rng_;
  std::vector<int> fds_;  // per device index, -1 when closed
  DatagramHandler other_;
  struct Requester {
    std::uint32_t ip;
    std::uint16_t port;
  };
  std::map<std::pair<int, RequestKind>, Requester> held_;
};

}  // namespace tessaly::sim
