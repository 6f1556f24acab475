// Switching simulated devices off and on, as a reboot does: an off device's
// address really leaves its namespace, so pings and connections to it go
// unanswered and its discovery services ignore every request; back on, the
// address returns with its route and every service answers again. Used by
// the firmware stream for the reboot after an upgrade; any service that
// reboots a device (a library's upgrade) calls Reboot the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/event_loop.h"

namespace tessaly::sim {

class Network;

class DevicePower {
 public:
  // An off time after which the device never comes back.
  static constexpr std::uint32_t kStaysOff = std::numeric_limits<std::uint32_t>::max();
  using Listener = std::function<void(int index, bool on)>;

  DevicePower(EventLoop& loop, std::vector<Device>& devices, Network& network)
      : loop_(loop), devices_(devices), network_(network), generation_(devices.size(), 0) {}

  // Takes device `index` off the network now and brings it back after
  // `offMs` (never for kStaysOff). A later Reboot, PowerOff or PowerOn
  // replaces the pending return.
  void Reboot(int index, std::uint32_t offMs);
  void PowerOff(int index);
  void PowerOn(int index);
  bool IsOff(int index) const { return devices_[static_cast<std::size_t>(index)].off; }

  // Called after each change, with the device's index and its new state.
  void OnChange(Listener listener) { listeners_.push_back(std::move(listener)); }

 private:
  void Switch(int index, bool on);

  EventLoop& loop_;
  std::vector<Device>& devices_;
  Network& network_;
  std::vector<std::uint64_t> generation_;  // per device: cancels a pending return
  std::vector<Listener> listeners_;
};

}  // namespace tessaly::sim
