// The client side of a device link session, without any I/O: it is given the
// bytes that arrived, the time, and the package bytes it asks for; it gives
// back the bytes to send and notices of what happened (login outcome,
// upgrade progress and outcome, the end of the link). The Windows side of
// each library runs it on a library thread over a socket; tests run it
// against scripted bytes or against the simulator's device side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devlibs/link/core/byte_queue.h"
#include "devlibs/link/core/challenge_response.h"
#include "devlibs/link/core/link_messages.h"
#include "devlibs/link/core/link_wire.h"

namespace tessaly::devlink {

struct LinkTimes {
  std::uint32_t answerMs = 10000;       // for each answer the device owes, and for each step of acknowledgement
  std::uint32_t keepAliveMs = 1000;     // after the login: a KeepAlive once nothing was sent for this long
  std::uint32_t silenceLimitMs = 5000;  // after the login: the link is lost once nothing came for this long
  std::uint32_t installLimitMs = 15 * 60 * 1000;  // whole package acknowledged -> UpgradeResult
};

// Package bytes are added while fewer than this many bytes wait to be sent:
// one send call can take several Data frames, and the output never holds
// much more than this whatever the package's size.
constexpr std::size_t kOutputLowWater = 4 * kMaxDataPayload;

enum class NoticeKind {
  kLoginAccepted,
  kLoginRefused,      // loginFailure says why; the session has ended
  kUpgradeAccepted,   // the device takes the package: data flows
  kUpgradeRefused,    // upgradeFailure says why; the session goes on
  kTransferProgress,  // done of total package bytes acknowledged by the device
  kInstallProgress,   // percent of the device's installation
  kUpgradeFinished,   // the device installed the package
  kUpgradeFailed,     // upgradeFailure says why
  kLinkLost,          // linkEnd says why; the session has ended
  kServerInfo,        // KEL dialect: info
  kServerEvent,       // KEL dialect: event
};

enum class LoginFailure {
  kUnreachable,       // no connection
  kWrongCredentials,
  kRefused,
  kBusy,
  kUnsupported,
  kNoAnswer,          // the device did not answer in time
  kClosed,            // the device closed the connection
  kProtocolError,
  kLocal,             // the proof could not be made (user name too long, crypto failed)
};

enum class UpgradeFailure {
  kRefused,
  kBusy,
  kTooLarge,
  kDamaged,
  kNotForThisDevice,
  kInstallFailed,
  kLinkLost,           // the connection ended after the device accepted the package
  kStalled,            // the device stopped acknowledging, or never gave its result
  kPackageUnreadable,  // the package file could not be read to its end
};

enum class LinkEnd {  // values go to the KEL callback as its param1
  kClosed = 0,         // the connection closed or broke
  kReboot = 1,         // the device said it restarts
  kShutdown = 2,       // the device said it stops serving
  kDeviceIdle = 3,     // the device closed the session as idle
  kSilent = 4,         // nothing came for the silence limit
  kNoAnswer = 5,       // the device did not answer an upgrade request in time
  kStalled = 6,        // see UpgradeFailure::kStalled
  kProtocolError = 7,  // the device broke the protocol
};

struct LinkNotice {
  NoticeKind kind = NoticeKind::kLinkLost;
  LoginFailure loginFailure = LoginFailure::kClosed;
  UpgradeFailure upgradeFailure = UpgradeFailure::kLinkLost;
  LinkEnd linkEnd = LinkEnd::kClosed;
  std::uint64_t done = 0;  // kTransferProgress
  std::uint64_t total = 0;
  int percent = 0;         // kInstallProgress
  ServerInfo info;         // kServerInfo
  ServerEvent event;       // kServerEvent
};

class LinkClient {
 public:
  LinkClient(const LinkDialect& dialect, const LinkTimes& times, HmacSha256& hmac);

  // The connection is up: sends the Hello. The password is kept only until
  // the proof is made. User name and password are UTF-8.
  void Start(const std::string& userName, const std::string& password, std::uint8_t helloFlags,
             const Nonce& clientNonce, std::uint64_t nowMs);
  // No connection could be made: the login is refused (kUnreachable).
  void ConnectFailed();

  void Receive(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs);
  // The connection closed or broke.
  void ConnectionClosed();
  // Keep-alive and time limits; call at NextDeadlineMs() at the latest.
  void Tick(std::uint64_t nowMs);

  // Asks the device to take a package of `packageSize` bytes. False (nothing
  // sent) unless logged in with no upgrade running and the size is not 0.
  bool RequestUpgrade(std::uint64_t packageSize, std::uint64_t nowMs);
  // How many package bytes to add next (0: none now).
  std::size_t PackageBytesWanted() const;
  // The next package bytes, at most PackageBytesWanted() of them.
  void AddPackageBytes(const std::uint8_t* bytes, std::size_t size);
  // The same without a copy: room for PackageBytesWanted() bytes in the
  // output (null when none are wanted), to be filled in place and then
  // committed with the count written (0 takes the room back).
  std::uint8_t* ReservePackageBytes();
  void CommitPackageBytes(std::size_t size);
  // The package could not be read further: the upgrade is given up.
  void PackageUnreadable();

  // Ends the session from this side: a Bye goes out when nothing else is
  // waiting to be sent, and no notice follows.
  void Logout();

  const std::uint8_t* OutputData() const { return output_.Data(); }
  std::size_t OutputSize() const { return output_.Size(); }
  void OutputSent(std::size_t size, std::uint64_t nowMs);

  std::vector<LinkNotice> TakeNotices();

  // The time by which Tick must run (UINT64_MAX: none).
  std::uint64_t NextDeadlineMs() const;
  bool Ended() const { return state_ == State::kEnded; }
  bool LoggedIn() const { return state_ >= State::kReady && state_ != State::kEnded; }
  bool UpgradeRunning() const { return state_ >= State::kAwaitUpgradeAnswer && state_ != State::kEnded; }

 private:
  enum class State {
    kIdle,
    kAwaitChallenge,
    kAwaitLoginResult,
    kReady,
    kAwaitUpgradeAnswer,
    kSending,     // package bytes flow
    kConfirming,  // every package byte sent; awaiting the result
    kEnded,
  };

  void Handle(const Frame& frame, std::uint64_t nowMs);
  void HandleHandshake(const DeviceMessage& message, std::uint64_t nowMs);
  void HandleLoggedIn(const DeviceMessage& message, std::uint64_t nowMs);
  void HandleUpgrade(const DeviceMessage& message, std::uint64_t nowMs);
  void Answer(const ChallengeMessage& challenge, std::uint64_t nowMs);
  void EndLogin(LoginFailure failure);
  void EndUpgrade(bool installed, UpgradeFailure failure);
  // The session ends: fails a running upgrade, reports the end (or the
  // refused login during the handshake), and stops all output.
  void Lose(LinkEnd end);
  void Notify(LinkNotice notice) { notices_.push_back(std::move(notice)); }
  bool Transferring() const { return state_ == State::kSending || state_ == State::kConfirming; }

  const LinkDialect& dialect_;
  const LinkTimes times_;
  HmacSha256& hmac_;
  State state_ = State::kIdle;
  std::string userName_;
  std::string password_;
  Nonce clientNonce_{};

  FrameReader reader_{kMaxControlPayload};
  ByteQueue output_;
  std::vector<LinkNotice> notices_;

  std::uint64_t answerDeadlineMs_ = 0;
  std::uint64_t lastSentMs_ = 0;
  std::uint64_t lastReceivedMs_ = 0;

  std::uint64_t packageSize_ = 0;
  std::uint64_t sent_ = 0;
  std::uint64_t acknowledged_ = 0;
  std::uint64_t lastAdvanceMs_ = 0;
  std::size_t reserved_ = 0;  // bytes of room given by ReservePackageBytes
};

}  // namespace tessaly::devlink
