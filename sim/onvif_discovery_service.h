// WS-Discovery responders: for every ONVIF device one UDP socket on port
// 3702 inside its namespace, joined to 239.255.255.250 on eth0. A Probe the
// device matches is answered with a ProbeMatch after a random delay, unicast
// from the device's address to the probe's source.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/event_loop.h"

namespace tessaly::sim {

class OnvifDiscoveryService {
 public:
  OnvifDiscoveryService(EventLoop& loop, std::vector<Device>& devices, std::uint32_t seed)
      : loop_(loop), devices_(devices), rng_(seed) {}
  ~OnvifDiscoveryService() { CloseAll(); }
  OnvifDiscoveryService(const OnvifDiscoveryService&) = delete;
  OnvifDiscoveryService& operator=(const OnvifDiscoveryService&) = delete;

  // Opens the device's socket; call inside the device's namespace. Devices
  // without ONVIF get none.
  bool Open(int deviceIndex, std::string& error);
  void CloseAll();

 private:
  void OnReadable(int deviceIndex);
  void Send(int deviceIndex, std::string message, std::uint32_t toIp, std::uint16_t toPort);
  std::string NewMessageId();

  EventLoop& loop_;
  std::vector<Device>& devices_;
  std::mt19937 rng_;
  std::vector<int> fds_;              // per device index, -1 when none
  std::vector<std::uint32_t> seen_;   // probes received, for dropping the first N
};

}  // namespace tessaly::sim
