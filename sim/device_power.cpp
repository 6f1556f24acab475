// Devices off and on, for real, through the network builder.
#include "sim/device_power.h"

#include "core/byte_io.h"
#include "sim/log.h"
#include "sim/netns.h"

namespace tessaly::sim {

namespace {

// A zero mask becomes a /32 address here too, so removal and restore use the same prefix that the
// control side gave the address.
int PrefixOf(std::uint32_t mask) {
  const int prefix = MaskPrefixLength(mask);
  return prefix == 0 ? 32 : prefix;
}

}  // namespace

// PowerOff bumps the device's generation before it is read below. The timer therefore powers on
// only if no Switch has run since then, and any later Reboot, PowerOff or PowerOn cancels this
// return. kStaysOff sets no timer at all.
void DevicePower::Reboot(int index, std::uint32_t offMs) {
  PowerOff(index);
  if (offMs == kStaysOff) {
    LogLine(DeviceLabel(devices_[static_cast<std::size_t>(index)]) + " will not come back");
    return;
  }
  const std::uint64_t generation = generation_[static_cast<std::size_t>(index)];
  loop_.After(offMs, [this, index, generation] {
    if (generation_[static_cast<std::size_t>(index)] == generation) PowerOn(index);
  });
}

void DevicePower::PowerOff(int index) { Switch(index, false); }

void DevicePower::PowerOn(int index) { Switch(index, true); }

// The generation rises on every call, even when the device is already in the requested state,
// because that is what cancels a pending return. A no-op call, or a failed address change, leaves
// `off` unchanged and notifies no listener.
void DevicePower::Switch(int index, bool on) {
  Device& device = devices_[static_cast<std::size_t>(index)];
  ++generation_[static_cast<std::size_t>(index)];
  if (device.off != on) return;
  std::string error;
  const bool ok = on ? network_.RestoreDeviceAddress(index, device.net.ip, PrefixOf(device.net.mask), error)
                     : network_.RemoveDeviceAddress(index, device.net.ip, PrefixOf(device.net.mask), error);
  if (!ok) {
    LogLine(DeviceLabel(device) + (on ? " cannot come back: " : " cannot drop off: ") + error);
    return;
  }
  // `off` is updated only after the address change succeeded, and listeners run after that.
  device.off = !on;
  LogLine(DeviceLabel(device) + (on ? " is back on the network" : " drops off the network"));
  for (const Listener& listener : listeners_) listener(index, on);
}

}  // namespace tessaly::sim
