// The search's bookkeeping of discovery answers: reads each datagram, keeps
// each device once (by its endpoint address), and decides whether the
// device is asked for details or reported from its answer alone. Also the
// timing of the probes. No sockets here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "devlibs/onvif/core/device_facts.h"

namespace tessaly::onvif {

// Each probe type is sent at these offsets from the search's start: gaps
// that double (100, 200, 400 ms) so a lost datagram is made good without
// flooding the link.
constexpr int kProbeOffsetsMs[] = {0, 100, 300, 700};
// Listening goes on this long after the last probe: devices wait up to
// 500 ms before answering (WS-Discovery APP_MAX_DELAY), plus the round trip.
constexpr int kListenAfterLastProbeMs = 1000;
// Devices kept by one search.
constexpr std::size_t kMaxDevicesPerSearch = 1024;

// One local IPv4 address with its mask, host order.
struct InterfaceAddress {
  std::uint32_t address = 0;
  std::uint32_t mask = 0;
};

// A device lies on the link of a local address when it shares that
// address's subnet; a link-local device counts only for a link-local local
// address.
bool IsOnLink(std::uint32_t device, const std::vector<InterfaceAddress>& locals);

struct DeviceJob {
  DeviceFacts facts;        // from the discovery answer
  ServiceAddress service;   // the device service to ask
  bool query = false;       // ask the device for details
};

class DiscoveryCollector {
 public:
  // `multiNetmask` true: devices outside every local subnet are asked for
  // details too (through the routing table); false: only devices on a local
  // link are asked, and the others are reported from their answer, so no
  // unicast goes through a router to a device that usually cannot answer.
  explicit DiscoveryCollector(bool multiNetmask) : multiNetmask_(multiNetmask) {}

  // Reads one datagram from `sender` (host order) and appends a job for
  // each device not seen before. Anything that is no discovery answer is
  // ignored.
  void Take(std::string_view datagram, std::uint32_t sender, const std::vector<InterfaceAddress>& locals,
            std::vector<DeviceJob>& jobs);

  std::size_t size() const { return seen_.size(); }

 private:
  bool multiNetmask_;
  std::set<std::string> seen_;
};

}  // namespace tessaly::onvif
