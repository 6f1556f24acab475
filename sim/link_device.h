// The device side of one device link session (device SDK or KEL), without
// I/O: it takes the client's bytes and the time, and gives back the bytes to
// send and what the connection should do (stall, reset, close, restart the
// device). It plays a well-behaved device and the session misbehaviours of
// the device's settings. Its wire is the library's (devlibs/link/core).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devlibs/link/core/byte_queue.h"
#include "devlibs/link/core/link_messages.h"
#include "devlibs/link/core/link_wire.h"

namespace tessaly::sim {

// The device sends a KeepAlive once it has sent nothing for this long.
constexpr std::uint32_t kDeviceKeepAliveMs = 1000;
// A client heard nothing from for this long is gone: the session ends.
constexpr std::uint32_t kDeviceSilenceLimitMs = 15000;
// The Hello and the Login must have come within this long.
constexpr std::uint32_t kDeviceHandshakeLimitMs = 15000;
// Received goes out after this many new bytes, or this long after the
// previous one while bytes keep coming.
constexpr std::uint64_t kAckEveryBytes = 1024 * 1024;
constexpr std::uint32_t kAckEveryMs = 250;
// Largest package a device takes.
constexpr std::uint64_t kMaxPackageBytes = 1ull << 32;
// A drop after the login waits this long, so the client reads the result.
constexpr std::uint32_t kDropAfterLoginMs = 500;
// Install reports go out this many times over the installation.
constexpr std::uint32_t kInstallReports = 10;

struct LinkDeviceProfile {
  const devlink::LinkDialect* dialect = nullptr;
  std::string userName;
  std::string password;
  std::uint32_t misbehaviours = 0;  // SessionMisbehaviour bits
  std::uint32_t installMs = 1000;
  std::int32_t rebootSeconds = 30;  // KEL: how long a restarting device says it will be away
  devlink::ServerInfo info;         // KEL: what ServerInfo says (the state is the session's)
};

// What the sessions of one device share.
struct LinkDeviceShared {
  bool upgrading = false;  // one upgrade at a time
};

// What the connection does once the output has been sent (kReset at once).
enum class LinkAction {
  kNone,
  kStall,   // read nothing, send nothing, until the client closes
  kReset,   // reset the connection now
  kClose,   // close once the output is out
  kReboot,  // the device restarts (after an installed upgrade)
};

class LinkDevice {
 public:
  LinkDevice(const LinkDeviceProfile& profile, LinkDeviceShared& shared, devlink::HmacSha256& hmac,
             devlink::RandomBytes& random, std::uint64_t nowMs);
  ~LinkDevice();
  LinkDevice(const LinkDevice&) = delete;
  LinkDevice& operator=(const LinkDevice&) = delete;

  void Receive(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs);
  void Tick(std::uint64_t nowMs);
  // The device restarts: KEL says so first; then Bye (reboot) and close.
  void Reboot();

  const std::uint8_t* OutputData() const { return output_.Data(); }
  std::size_t OutputSize() const { return output_.Size(); }
  void OutputSent(std::size_t size, std::uint64_t nowMs);

  LinkAction Action() const { return action_; }
  // Lines for the simulator's log (logins, upgrades, misbehaviours).
  std::vector<std::string> TakeLog();

 private:
  enum class State { kAwaitHello, kAwaitLogin, kReady, kReceiving, kInstalling, kEnded };

  void ReadHello(std::uint64_t nowMs);
  // Cuts the client's bytes into frames. Data payloads are taken as they
  // come, never buffered, so a package streams through without a copy.
  void ReadFrames(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs);
  void Handle(const devlink::Frame& frame, std::uint64_t nowMs);
  void CheckLogin(const devlink::LoginMessage& login, std::uint64_t nowMs);
  void StartUpgrade(std::uint64_t size, std::uint64_t nowMs);
  // `size` more bytes of the package (part of a Data frame).
  void TakeData(std::size_t size, std::uint64_t nowMs);
  void FinishInstall();
  void Acknowledge(std::uint64_t nowMs);
  void ReleaseUpgrade();
  void SetServerState(devlink::ServerState state);
  void End(LinkAction action);
  void ProtocolError(const std::string& what);
  bool Misbehaves(std::uint32_t bit) const { return (profile_.misbehaviours & bit) != 0; }

  const LinkDeviceProfile profile_;
  LinkDeviceShared& shared_;
  devlink::HmacSha256& hmac_;
  devlink::RandomBytes& random_;
  State state_ = State::kAwaitHello;
  LinkAction action_ = LinkAction::kNone;
  std::vector<std::uint8_t> helloBytes_;
  devlink::Hello hello_;
  devlink::Nonce deviceNonce_{};
  std::uint8_t header_[devlink::kFrameHeaderSize] = {};
  std::size_t headerBytes_ = 0;             // of the frame being read
  std::size_t dataLeft_ = 0;                // Data payload bytes still to come
  std::vector<std::uint8_t> payload_;       // of another frame
  std::size_t payloadSize_ = 0;
  devlink::ByteQueue output_;
  std::vector<std::string> log_;

  std::uint64_t startMs_;
  std::uint64_t lastSentMs_;
  std::uint64_t lastReceivedMs_;
  std::uint64_t dropAtMs_ = 0;

  bool ownsUpgrade_ = false;
  std::uint64_t packageSize_ = 0;
  std::uint64_t received_ = 0;
  std::uint64_t acknowledged_ = 0;
  std::uint64_t lastAckMs_ = 0;
  std::uint64_t installStartMs_ = 0;
  std::uint32_t installReportsSent_ = 0;
};

}  // namespace tessaly::sim
