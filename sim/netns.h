// Builds the simulated network out of Linux network namespaces, veths and
// bridges, and removes it again; also the per-prefix lock and the removal of
// what a crashed run left behind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/config.h"

// The tool namespace gets a route for IPv4 multicast (224.0.0.0/4) on every
// segment interface, segment order giving the metric, when the network holds
// ONVIF devices: a WS-Discovery probe from an unbound socket leaves on the
// first segment, one from a socket bound to a segment's address on that one.

namespace tessaly::sim {

class Netlink;

struct NetworkOptions {
  std::string prefix = "tsly";
  // Also mount each device namespace as P-d<index> (for `ip netns exec`).
  bool nameDevices = false;
  // Give every device a permanent neighbour entry for its segment's tool
  // addresses. The kernel's neighbour table limit is shared by all
  // namespaces, so a large network without these would overflow it.
  bool staticNeighbours = false;
};

// True for a prefix usable in namespace names: 1 to 16 of [a-z0-9_-],
// starting with a letter.
bool ValidPrefix(const std::string& prefix);

// Takes the prefix's lock: an fd to close when done, or -1 with `error` set
// when the prefix is invalid or a live run holds it. A crashed run's lock
// goes with its process.
int LockPrefix(const std::string& prefix, std::string& error);
// Removes the lock file and releases the lock (nothing for fd -1).
void UnlockPrefix(const std::string& prefix, int fd);

// Every namespace name this run owns for the prefix: P-tool, P-sw and, when
// devices are named, P-d<digits>. Removes those that exist. Returns how many.
int RemoveStaleNamespaces(const std::string& prefix);

// Topology, for prefix P:
//   P-tool  the computer that runs the program: lo, and one veth per segment
//           named after the segment, holding the segment's tool addresses;
//   P-sw    the switch: one bridge per segment (br0, br1, ...), the tool's
//           veth peers (t0, t1, ...) and every device's veth peer (d<index>);
//   devices one anonymous namespace each, with eth0 holding the device's
//           address and an on-link default route.
// Device namespaces live only as long as this process holds them, so a crash
// leaves at most P-tool and P-sw behind; the next run with the same prefix
// removes those first.
class Network {
 public:
  Network();
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  // Takes the prefix's lock (refusing when another live run holds it),
  // removes leftovers of a crashed run and builds everything. `cancelled`
  // is polled between devices. On failure everything built so far is gone.
  bool Build(const NetworkConfig& config, const NetworkOptions& options, const std::function<bool()>& cancelled,
             std::string& error);
  // Removes every namespace, veth and bridge this object created.
  void TearDown();

  // Moves device `index` from one address to another on its eth0 and puts
  // its on-link default route back. The new address is added before the
  // old one goes, so the device is never without one.
  bool MoveDeviceAddress(int index, std::uint32_t oldIp, int oldPrefix, std::uint32_t newIp, int newPrefix,
                         std::string& error);
  // One more address on the device's eth0.
  bool AddDeviceAddress(int index, std::uint32_t ip, int prefixLength, std::string& error);
  // Takes an address off the device's eth0 (the kernel drops the routes
  // through it with its last address), or puts it back with the on-link
  // default route: how a rebooting device leaves the network and returns.
  bool RemoveDeviceAddress(int index, std::uint32_t ip, int prefixLength, std::string& error);
  bool RestoreDeviceAddress(int index, std::uint32_t ip, int prefixLength, std::string& error);

  // Runs `fn` with the calling thread inside device `index`'s namespace
  // (sockets created there stay in it), then returns to the original one.
  bool InDevice(int index, const std::function<bool()>& fn);

  std::string ToolNamespace() const { return options_.prefix + "-tool"; }
  std::string SwitchNamespace() const { return options_.prefix + "-sw"; }

 private:
  bool BuildSwitch(const NetworkConfig& config, std::string& error);
  bool BuildTool(const NetworkConfig& config, std::string& error);
  bool BuildDevice(const NetworkConfig& config, const Device& device, std::string& error);
  bool ReturnHome();

  NetworkOptions options_;
  std::unique_ptr<Netlink> switchLink_;
  int lockFd_ = -1;
  int homeFd_ = -1;
  int switchFd_ = -1;
  int toolFd_ = -1;
  std::vector<int> bridgeIndex_;                  // per segment, in the switch
  std::vector<std::vector<std::uint32_t>> toolIps_;  // per segment
  std::vector<std::array<std::uint8_t, 6>> toolMacs_;  // per segment
  std::vector<int> deviceFds_;                    // per device index
  std::vector<int> deviceIfIndex_;                // eth0 of each device
  std::vector<std::string> named_;                // namespaces mounted under /run/netns
};

}  // namespace tessaly::sim
