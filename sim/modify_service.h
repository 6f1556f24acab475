// Plays the modify-IP requests for every device: they arrive on the
// discovery sockets (port 6789); a device named by its current address takes
// the new parameters and moves, and answers ModifyRequestEx from its current
// address before it moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/device.h"
#include "sim/device_control.h"
#include "sim/discovery_service.h"
#include "sim/event_loop.h"
#include "sim/modify_protocol.h"

namespace tessaly::sim {

class ModifyService {
 public:
  ModifyService(EventLoop& loop, std::vector<Device>& devices, DiscoveryService& discovery, NetStateApplier& applier)
      : loop_(loop), devices_(devices), discovery_(discovery), applier_(applier) {}

  // Hooks itself onto the discovery sockets.
  void Attach();

  // One datagram device `index` received; false when it is no modify request.
  bool Handle(int index, const std::uint8_t* data, std::size_t size, std::uint32_t fromIp, std::uint16_t fromPort);

 private:
  void AnswerEx(int index, const ModifyPlan& plan, std::vector<std::uint8_t> request, std::uint32_t toIp,
                std::uint16_t toPort);
  void Take(int index, const DeviceNetState& next);

  EventLoop& loop_;
  std::vector<Device>& devices_;
  DiscoveryService& discovery_;
  NetStateApplier& applier_;
};

}  // namespace tessaly::sim
