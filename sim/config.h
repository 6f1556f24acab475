// The simulated network as a configuration file describes it: segments (one
// interface of the tool namespace each) and the devices cabled to them.
// Device entries come from a JSON file or from "key=value,..." options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/json.h"

namespace tessaly::sim {

constexpr std::size_t kMaxDevices = 10000;
// The most made-up devices one flooding device answers as.
constexpr std::size_t kMaxFloodDevices = 100000;
constexpr std::size_t kMaxSegments = 64;
constexpr std::size_t kMaxToolAddressesPerSegment = 8;
constexpr std::uint32_t kMaxDelayMs = 60000;
constexpr std::size_t kMaxInterfaceName = 15;  // IFNAMSIZ - 1

struct ToolAddress {
  std::uint32_t ip = 0;  // host order
  int prefixLength = 24;
};

struct Segment {
  std::string name;  // also the tool namespace's interface name
  std::vector<ToolAddress> tool;
};

// One device entry as written, before FinishConfig expands and numbers it.
struct DeviceEntry {
  Device device;
  std::size_t count = 1;
  std::string where;  // "devices[3]" or "--device #2", for messages
  bool hasName = false;
  bool hasMac = false;
  bool hasGateway = false;
  bool hasDns = false;
  bool hasModify = false;
  bool hasOnvifUser = false;
  bool hasOnvifPassword = false;
  bool hasStream = false;
  bool hasProgress = false;
  bool hasReboot = false;
  bool hasSdk = false;
  bool hasKel = false;
  bool hasInstallTime = false;
};

struct NetworkConfig {
  std::vector<Segment> segments;
  std::vector<DeviceEntry> entries;
  std::vector<Device> devices;  // filled by FinishConfig
};

// Reads segments and devices from a JSON document:
//   {"segments": [{"name": "seg0", "tool": "192.168.1.100/24"}, ...],
//    "devices": [{"name": "...", "ip": "...", ...}, ...]}
// A device entry with "count": N stands for N devices with consecutive
// addresses; "%d" in its name becomes the device's number in the entry.
bool ParseConfig(const JsonValue& doc, NetworkConfig& config, std::string& error);
bool LoadConfigFile(const std::string& path, NetworkConfig& config, std::string& error);

// One device from "key=value,key=value" (same keys as the JSON entries;
// "delay=0-300", "misbehave=silent+oversize").
bool AddDeviceOption(const std::string& option, NetworkConfig& config, std::string& error);

// Adds a segment "seg0" with tool address 192.168.1.100/24 when the
// configuration has none, numbers the devices, derives the defaults that
// depend on other fields and checks everything. Call once, after all input.
bool FinishConfig(NetworkConfig& config, std::string& error);

}  // namespace tessaly::sim
