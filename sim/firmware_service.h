// The firmware stream of every device, on the connections its HTTP port
// classifies as streams: answers the command, takes the length field and
// the package (counted and hashed, none of it kept), sends the final reply,
// then reboots the device the way its type behaves (sim/device_power.h),
// with the upgrade misbehaviours along the way. Each stream that ends is
// logged and, with a record file, appended to it as one JSON line, so tests
// can check the bytes the program sent and benchmarks can time them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/device.h"
#include "sim/device_power.h"
#include "sim/event_loop.h"
#include "sim/firmware_stream.h"
#include "sim/http_server.h"

namespace tessaly::sim {

// A stream connection that sends nothing for this long is closed.
constexpr std::uint32_t kStreamIdleMs = 30000;
// After the final reply: how long the device waits for the peer to close.
constexpr std::uint32_t kStreamLingerMs = 2000;
// A device that reboots at once still lets its final reply leave first.
constexpr std::uint32_t kRebootAtOnceMs = 300;
// A device reboots this long after its installation reached 100.
constexpr std::uint32_t kRebootAfterInstallMs = 1000;
// A slow reader reads this often.
constexpr std::uint32_t kSlowReadIntervalMs = 100;

class FirmwareService {
 public:
  // `recordPath`: the file that gets one JSON line per ended stream; empty
  // for none.
  FirmwareService(EventLoop& loop, std::vector<Device>& devices, DevicePower& power, std::string recordPath);
  ~FirmwareService();
  FirmwareService(const FirmwareService&) = delete;
  FirmwareService& operator=(const FirmwareService&) = delete;

  // A connection to device `index`'s HTTP port that began with the stream's
  // magic; `firstBytes` were already read from it.
  void Take(int index, int fd, std::string firstBytes, const HttpPeer& peer);

  // The installation progress device `index` reports now (0 before any
  // package).
  int Progress(int index) const;

  void CloseAll();

 private:
  struct Stream;
  void Watch(Stream& s);
  void OnReadable(int fd);
  void SlowRead(int fd, std::uint64_t serial);
  // Reads what is there (at most `budget` bytes); false once the stream has ended.
  bool ReadAvailable(Stream& s, std::size_t budget);
  // Acts on what the bytes so far made of the stream; false once it ended.
  bool Advance(Stream& s);
  void Linger(Stream& s);
  void End(int fd, const char* how, bool reset = false);
  void Record(const Stream& s, const char* how) const;
  void AfterUpgrade(int index);
  void ArmIdle(int fd, std::uint64_t serial);

  EventLoop& loop_;
  std::vector<Device>& devices_;
  DevicePower& power_;
  std::string recordPath_;
  std::unordered_map<int, std::unique_ptr<Stream>> streams_;
  std::uint64_t nextSerial_ = 1;
  // Per device: when its last package finished arriving (0: none yet), and
  // the upgrade whose reboot is pending.
  std::vector<std::uint64_t> installStartMs_;
  std::vector<std::uint64_t> upgrades_;
};

}  // namespace tessaly::sim
