// What the KEL library reports to the program, worked out from the notices
// of its link session: the result codes of its functions, the progress
// records of an update (percent rising, then exactly one with the end flag)
// and the server messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devlibs/link/core/link_client.h"

namespace tessaly::kel {

// Result codes of the KEL functions (kel_client.h declares the same values
// for callers; the Windows side checks the two agree).
enum class KelResult : std::int32_t {
  kOk = 0,
  kUnavailable = -1,   // the library cannot serve the request
  kBadArgument = -2,   // null pointer, text without terminator, bad port or record size
  kUnreachable = -3,   // no connection to the device
  kLoginRefused = -4,  // the device refused the user name or password
  kNoServer = -5,      // the handle is not an open server with a live connection
  kBadPackage = -6,    // the package cannot be read, or is empty
  kPathTooLong = -7,   // the package path has more than 260 characters
  kBusy = -8,          // an update is already running
  kRefused = -9,       // the device refused the update
  kNoAnswer = -10,     // the device did not answer in time
  kProtocol = -11,     // the device broke the protocol
  kUpdateFailed = -12, // the update ended without the device installing the package
};

// Phases in KelProgress.nPhase.
enum class KelPhase : std::int32_t { kTransfer = 1, kInstall = 2, kDone = 3 };

struct KelProgressCall {
  std::int32_t result = 0;  // KelResult: kOk, or why the update ended without success
  KelPhase phase = KelPhase::kTransfer;
  std::int32_t percent = 0;
  bool ended = false;
};

// Percent: the transfer counts 0 to 90, the device's installation 90 to 99,
// and 100 comes only with the end flag of a successful update. A failed
// update ends with the end flag at the last percent reached.
class KelProgressMapper {
 public:
  std::vector<KelProgressCall> Map(const devlink::LinkNotice& notice);
  bool Running() const { return running_; }

 private:
  void Report(KelPhase phase, int percent, std::vector<KelProgressCall>& calls);
  bool running_ = false;
  int lastPercent_ = -1;
};

// Server message numbers given to KelServerMessageProc: the device's own
// event codes (devlink::ServerEventCode, 1 to 3) and the library's:
constexpr std::int32_t kKelMessageConnectionLost = 0x100;  // param1: devlink::LinkEnd

struct KelMessageCall {
  std::int32_t message = 0;
  std::int32_t param1 = 0;
  std::int32_t param2 = 0;
  std::string text;  // UTF-8 as the device sent it; empty: no data
};

std::optional<KelMessageCall> KelMessageFor(const devlink::LinkNotice& notice);

// The result code of an update request the device did not take.
KelResult RefusalResult(devlink::UpgradeFailure failure);

}  // namespace tessaly::kel
