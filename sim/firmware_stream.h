// A device's side of the firmware stream, bytes only: which stream a type
// code takes, the command the device recognises, the package counted and
// hashed as it arrives (nothing of it kept), the replies, and the
// installation progress a web-tracked device reports afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sim/device.h"

namespace tessaly::sim {

// A connection to the HTTP port that starts with these bytes is a stream.
constexpr char kUpgradeMagic[] = "CMD:UPGRADE";
// The command is refused when it is not complete within this many bytes.
constexpr std::size_t kMaxUpgradeCommandBytes = 256;
// The reply to the command, and the final reply of a sized stream.
constexpr char kStreamCommandReply[] = "MCTP/1.0 200 OK\nREADY\n";
constexpr char kSizedFinalReply[] = "MCTP/1.0 200 OK\nUPGRADE DONE\n";
constexpr char kFinalReplyWithoutAt[] = "UPGRADE DONE\n";
// Progress of a stuck device, and a device that jumps past 100.
constexpr int kStuckProgress = 60;
constexpr int kOvershootFrom = 98;
constexpr int kOvershootTo = 102;

// The stream, progress and reboot of a type code, as devices of each range
// behave: plain stream 0-99 (answers a while, then reboots) and 300-499
// (reboots at once); sized stream with progress 200-249, 700-799, 1000 and
// above (reboots once installed); sized stream 250-299 (answers a while,
// then reboots); no stream for the other codes.
FirmwareSettings DefaultFirmware(std::int32_t typeCode);

struct UpgradeCommand {
  std::string text;             // as received, up to and including "END\n"
  std::uint32_t announced = 0;  // the length between the "@" marks
};

enum class CommandParse { NeedMore, Complete, Bad };

// "CMD:UPGRADE MCTP/1.0 CS\n@<decimal>@\nEND\n" at the start of `bytes`,
// line by line; `consumed` is its length once complete. Bad for anything
// else, a length past 32 bits, or no "END" line within
// kMaxUpgradeCommandBytes.
CommandParse ParseUpgradeCommand(std::string_view bytes, UpgradeCommand& command, std::size_t& consumed);

// The plain stream's final reply for `firmware`: "@<final code>@\n", or a
// reply without "@" for the no-at misbehaviour.
std::string PlainFinalReply(const FirmwareSettings& firmware);

// The installation progress `elapsedMs` after the package arrived: 0 to 100
// over installMs; a stuck device stops at 60, an overshooting one reports
// 102 from 98 on.
int InstallProgress(const FirmwareSettings& firmware, std::uint64_t elapsedMs);

// Takes a stream's bytes as they arrive: the command, the 4-byte length
// field when the device expects one, then the announced number of package
// bytes, counted and hashed (SHA-256).
class FirmwareReceiver {
 public:
  enum class Stage { Command, LengthField, Package, Done, Refused };

  explicit FirmwareReceiver(bool expectsLengthField);
  ~FirmwareReceiver();
  FirmwareReceiver(const FirmwareReceiver&) = delete;
  FirmwareReceiver& operator=(const FirmwareReceiver&) = delete;

  // Feeds bytes in; bytes past the package are counted as extra.
  void Feed(const char* data, std::size_t size);

  Stage stage() const { return stage_; }
  const UpgradeCommand& command() const { return command_; }
  bool hasLengthField() const { return stage_ != Stage::Command && expectsLengthField_ && lengthFieldBytes_ == 4; }
  const std::array<std::uint8_t, 4>& lengthField() const { return lengthField_; }
  std::uint64_t received() const { return received_; }
  std::uint64_t extra() const { return extra_; }
  // Lower-case hex SHA-256 of the package bytes taken so far.
  std::string Sha256Hex() const;

 private:
  struct Hash;
  bool expectsLengthField_;
  Stage stage_ = Stage::Command;
  std::string commandBytes_;
  UpgradeCommand command_;
  std::array<std::uint8_t, 4> lengthField_{};
  std::size_t lengthFieldBytes_ = 0;
  std::uint64_t received_ = 0;
  std::uint64_t extra_ = 0;
  std::unique_ptr<Hash> hash_;
};

// "e8030000".
std::string HexBytes(const std::uint8_t* bytes, std::size_t size);

}  // namespace tessaly::sim
