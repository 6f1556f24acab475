// Applying network state changes to the device namespaces.
#include "sim/device_control.h"

#include "core/byte_io.h"
#include "sim/log.h"
#include "sim/netns.h"

namespace tessaly::sim {

namespace {

int PrefixOf(std::uint32_t mask) {
  int prefix = MaskPrefixLength(mask);
  return prefix == 0 ? 32 : prefix;
}

// Adds "what before -> after" only when the two texts differ, with ", " between entries, so equal
// fields leave `out` untouched.
void Compare(std::string& out, const char* what, const std::string& before, const std::string& after) {
  if (before == after) return;
  if (!out.empty()) out += ", ";
  out += std::string(what) + " " + before + " -> " + after;
}

}  // namespace

// The namespace move comes before the model update, so a refused address returns false with
// device.net unchanged. `before` is copied first so the log line and the port listeners still see
// the old values. `index` must be a valid position in devices_.
bool DeviceControl::Apply(int index, const DeviceNetState& next, std::string& error) {
  Device& device = devices_[static_cast<std::size_t>(index)];
  DeviceNetState before = device.net;
  if (!network_.MoveDeviceAddress(index, before.ip, PrefixOf(before.mask), next.ip, PrefixOf(next.mask), error))
    return false;
  device.net = next;
  LogLine(DeviceLabel(device) + " now: " + DescribeChange(before, next));
  // Listeners run only for an HTTP port change, and only after device.net already holds the new
  // port.
  if (before.httpPort != next.httpPort) {
    for (const PortListener& l : portListeners_) l(index, before.httpPort, next.httpPort);
  }
  return true;
}

// Each device's second address uses the prefix of its own mask. The loop stops at the first
// failure, and addresses already added to earlier devices stay.
bool DeviceControl::AddSecondAddresses(std::string& error) {
  for (const Device& d : devices_) {
    if (d.modifyReply.fromIp == 0) continue;
    if (!network_.AddDeviceAddress(d.index, d.modifyReply.fromIp, PrefixOf(d.net.mask), error)) {
      // Wraps the network's message with the device label and the address that failed.
      error = DeviceLabel(d) + ": second address " + DottedText(d.modifyReply.fromIp) + ": " + error;
      return false;
    }
  }
  return true;
}

std::string DescribeChange(const DeviceNetState& before, const DeviceNetState& after) {
  std::string out;
  // Uses MaskPrefixLength directly, not PrefixOf, so a zero mask shows in the log as "/0".
  auto cidr = [](const DeviceNetState& s) { return DottedText(s.ip) + "/" + std::to_string(MaskPrefixLength(s.mask)); };
  Compare(out, "address", cidr(before), cidr(after));
  Compare(out, "gateway", DottedText(before.gateway), DottedText(after.gateway));
  Compare(out, "DNS", DottedText(before.dns), DottedText(after.dns));
  Compare(out, "HTTP", std::to_string(before.httpPort), std::to_string(after.httpPort));
  Compare(out, "RTSP", std::to_string(before.rtspPort), std::to_string(after.rtspPort));
  Compare(out, "mobile", std::to_string(before.mobilePort), std::to_string(after.mobilePort));
  Compare(out, "DHCP", before.dhcp ? "on" : "off", after.dhcp ? "on" : "off");
  // Every field is compared as text, and entries appear in the order of the calls above.
  return out.empty() ? "no change" : out;
}

}  // namespace tessaly::sim
