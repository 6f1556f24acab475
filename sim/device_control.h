// Changes of a device's network state, applied for real: the address moves in
// the device's namespace, and the services that care (the web server for its
// port) hear about it. Protocol modules ask for a change through the
// NetStateApplier interface, so they can be tested without namespaces.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/device.h"

namespace tessaly::sim {

class Network;

class NetStateApplier {
 public:
  virtual ~NetStateApplier() = default;
  // Makes `next` device `index`'s state: moves its address if it changed,
  // then stores `next` in the device model. False (with `error`) when the
  // namespace refused the new address; the model then keeps the old state.
  virtual bool Apply(int index, const DeviceNetState& next, std::string& error) = 0;
};

class DeviceControl : public NetStateApplier {
 public:
  using PortListener = std::function<void(int index, std::uint32_t oldPort, std::uint32_t newPort)>;

  DeviceControl(std::vector<Device>& devices, Network& network) : devices_(devices), network_(network) {}

  // Called after the model holds a new HTTP port.
  void OnHttpPortChange(PortListener listener) { portListeners_.push_back(std::move(listener)); }

  bool Apply(int index, const DeviceNetState& next, std::string& error) override;

  // Gives every device with a modify_reply_from address that second address.
  bool AddSecondAddresses(std::string& error);

 private:
  std::vector<Device>& devices_;
  Network& network_;
  std::vector<PortListener> portListeners_;
};

// "192.168.1.64/24 -> 192.168.1.70/16, gateway ..., HTTP 80 -> 8080": what
// changed between two states, for logs.
std::string DescribeChange(const DeviceNetState& before, const DeviceNetState& after);

}  // namespace tessaly::sim
