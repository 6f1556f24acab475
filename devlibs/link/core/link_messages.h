// The messages of the device link protocols, frame by frame: encoders for
// what each side sends, and decoders that check every length before a field
// is read. Client frames go from the library to the device, device frames
// the other way; the two directions have their own type numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "devlibs/link/core/challenge_response.h"
#include "devlibs/link/core/link_wire.h"

namespace tessaly::devlink {

enum class ClientFrame : std::uint16_t {
  kLogin = 0x0001,         // user name length (1) | user name | proof (32)
  kKeepAlive = 0x0002,     // empty
  kBye = 0x0003,           // reason (1) | 3 zero bytes
  kUpgradeStart = 0x0010,  // package size (8)
  kData = 0x0011,          // 1 to kMaxDataPayload package bytes
  kUpgradeAbort = 0x0013,  // empty
};

enum class DeviceFrame : std::uint16_t {
  kChallenge = 0x8001,        // version (2) | 2 zero bytes | device nonce (32)
  kLoginResult = 0x8002,      // LoginStatus (1) | 3 zero bytes
  kKeepAlive = 0x8003,        // empty
  kBye = 0x8004,              // ByeReason (1) | 3 zero bytes
  kUpgradeAnswer = 0x8010,    // UpgradeAnswerStatus (1) | 3 zero bytes
  kReceived = 0x8011,         // package bytes received so far (8)
  kInstallProgress = 0x8012,  // percent 0..100 (1) | 3 zero bytes
  kUpgradeResult = 0x8013,    // UpgradeResultStatus (1) | 3 zero bytes
  kServerInfo = 0x8020,       // KEL only: see ServerInfo
  kServerEvent = 0x8021,      // KEL only: see ServerEvent
};

enum class LoginStatus : std::uint8_t {
  kAccepted = 0,
  kWrongCredentials = 1,  // unknown user or wrong proof
  kRefused = 2,           // the account may not log in (locked, logins off)
  kBusy = 3,              // the device takes no more sessions now
  kUnsupported = 4,       // protocol version or Hello flags not supported
};

enum class UpgradeAnswerStatus : std::uint8_t {
  kReady = 0,     // send the package
  kRefused = 1,   // this device takes no upgrade now
  kBusy = 2,      // another session's upgrade is running
  kTooLarge = 3,  // the package does not fit
};

enum class UpgradeResultStatus : std::uint8_t {
  kInstalled = 0,
  kDamaged = 1,     // the package's own checks failed
  kNotForThis = 2,  // the package is not for this device
  kFailed = 3,      // installing failed
};

enum class ByeReason : std::uint8_t {
  kLogout = 0,         // client: the user ended the session
  kReboot = 1,         // device: it restarts (after an upgrade)
  kShutdown = 2,       // device: it stops serving
  kIdle = 3,           // device: nothing heard for too long
  kProtocolError = 4,  // either side: the peer broke the protocol
};

// Largest texts of a ServerInfo (bytes of UTF-8) and of a ServerEvent.
constexpr std::size_t kMaxInfoText = 64;
constexpr std::size_t kMaxEventText = 256;

// KEL server information, sent after the login and whenever it changes:
//   4 texts, each length (1) | UTF-8 bytes: model, firmware, serial, name
//   | MAC (6) | 2 zero bytes | state (4, ServerState) | channels (4)
enum class ServerState : std::uint32_t {
  kIdle = 0,
  kReceiving = 1,   // taking a package
  kInstalling = 2,
  kRebooting = 3,
};
struct ServerInfo {
  std::string model, firmware, serial, name;
  std::array<std::uint8_t, 6> mac{};
  std::uint32_t state = 0;
  std::uint32_t channels = 0;
};

// KEL server event: code (4) | param1 (4, signed) | param2 (4, signed) |
// text length (2) | UTF-8 text.
enum class ServerEventCode : std::uint32_t {
  kStateChanged = 1,  // param1: the new ServerState
  kRebooting = 2,     // param1: seconds until the device answers again
  kNotice = 3,        // text: a line for the log
};
struct ServerEvent {
  std::uint32_t code = 0;
  std::int32_t param1 = 0;
  std::int32_t param2 = 0;
  std::string text;
};

// --- Client frames -------------------------------------------------------

// False (nothing appended) for a user name over kMaxUserNameBytes.
bool AppendLogin(std::vector<std::uint8_t>& out, std::string_view userName, const Proof& proof);
void AppendClientKeepAlive(std::vector<std::uint8_t>& out);
void AppendClientBye(std::vector<std::uint8_t>& out, ByeReason reason);
void AppendUpgradeStart(std::vector<std::uint8_t>& out, std::uint64_t packageSize);
void AppendData(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t size);
void AppendUpgradeAbort(std::vector<std::uint8_t>& out);

struct Malformed {};           // a known type with a length that does not fit
struct UnknownFrame {          // a type this version does not know: skipped
  std::uint16_t type = 0;
};
struct LoginMessage {
  std::string userName;
  Proof proof{};
};
struct KeepAliveMessage {};
struct ByeMessage {
  std::uint8_t reason = 0;
};
struct UpgradeStartMessage {
  std::uint64_t packageSize = 0;
};
struct DataMessage {
  const std::uint8_t* bytes = nullptr;  // points into the frame
  std::size_t size = 0;
};
struct UpgradeAbortMessage {};

using ClientMessage = std::variant<Malformed, UnknownFrame, LoginMessage, KeepAliveMessage, ByeMessage,
                                   UpgradeStartMessage, DataMessage, UpgradeAbortMessage>;
ClientMessage DecodeClientFrame(const Frame& frame);

// --- Device frames -------------------------------------------------------

void AppendChallenge(std::vector<std::uint8_t>& out, const Nonce& deviceNonce);
void AppendLoginResult(std::vector<std::uint8_t>& out, LoginStatus status);
void AppendDeviceKeepAlive(std::vector<std::uint8_t>& out);
void AppendDeviceBye(std::vector<std::uint8_t>& out, ByeReason reason);
void AppendUpgradeAnswer(std::vector<std::uint8_t>& out, UpgradeAnswerStatus status);
void AppendReceived(std::vector<std::uint8_t>& out, std::uint64_t bytes);
void AppendInstallProgress(std::vector<std::uint8_t>& out, std::uint8_t percent);
void AppendUpgradeResult(std::vector<std::uint8_t>& out, UpgradeResultStatus status);
// Texts longer than their limits are cut (at a byte, as the device holds them).
void AppendServerInfo(std::vector<std::uint8_t>& out, const ServerInfo& info);
void AppendServerEvent(std::vector<std::uint8_t>& out, const ServerEvent& event);

struct ChallengeMessage {
  std::uint16_t version = 0;
  Nonce deviceNonce{};
};
struct LoginResultMessage {
  std::uint8_t status = 0;
};
struct UpgradeAnswerMessage {
  std::uint8_t status = 0;
};
struct ReceivedMessage {
  std::uint64_t bytes = 0;
};
struct InstallProgressMessage {
  std::uint8_t percent = 0;  // checked: 0..100
};
struct UpgradeResultMessage {
  std::uint8_t status = 0;
};

// ServerInfo and ServerEvent decode in every dialect; a client of a dialect
// without server messages treats them as unknown.
using DeviceMessage =
    std::variant<Malformed, UnknownFrame, ChallengeMessage, LoginResultMessage, KeepAliveMessage, ByeMessage,
                 UpgradeAnswerMessage, ReceivedMessage, InstallProgressMessage, UpgradeResultMessage, ServerInfo,
                 ServerEvent>;
DeviceMessage DecodeDeviceFrame(const Frame& frame);

}  // namespace tessaly::devlink
