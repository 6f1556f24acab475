// What the device SDK library reports through the login record's callback,
// worked out from the notices of its link session: the event codes and the
// progress values, each progress value once and never going back.
#pragma once

#include <cstdint>
#include <vector>

#include "devlibs/link/core/link_client.h"

namespace tessaly::sdk {

// The event codes of DeviceEventProc (devlibs/devlib_types.h, which only
// 32-bit builds may include; the Windows side checks the two agree).
enum class SdkEvent : std::int32_t {
  kDisconnected = 2,
  kUpgradeProgress = 1280,
  kUpgradeFinished = 1281,
  kUpgradeFailed = 1282,
  kLoginAccepted = 1536,
  kLoginRefused = 1537,
};

struct SdkEventCall {
  SdkEvent code = SdkEvent::kDisconnected;
  std::int32_t percent = 0;  // kUpgradeProgress only
};

class SdkEventMapper {
 public:
  // `installReports`: the login asked the device for installation reports
  // (the record's byte 207 is 1). The transfer then counts 0 to 50 and the
  // installation 50 to 100; otherwise the transfer counts 0 to 100.
  explicit SdkEventMapper(bool installReports) : installReports_(installReports) {}

  std::vector<SdkEventCall> Map(const devlink::LinkNotice& notice);

 private:
  void Progress(int percent, std::vector<SdkEventCall>& calls);

  bool installReports_;
  int lastPercent_ = -1;
};

}  // namespace tessaly::sdk
