// Progress records, server messages and result codes of the KEL library.
#include "devlibs/kel/core/kel_reports.h"

namespace tessaly::kel {

using devlink::NoticeKind;

namespace {

// The transfer covers percent 0 to 90: 512 of 1024 bytes sent gives 512 * 90 / 1024 = 45.
constexpr int kTransferShare = 90;
// The installation covers 90 to 99, keeping 100 for the end record of a successful update.
constexpr int kLastInstallPercent = 99;

// Why an accepted update failed, as the result in its end record: a stall is kNoAnswer, and any
// failure not listed is kUpdateFailed.
KelResult FailureResult(devlink::UpgradeFailure failure) {
  switch (failure) {
    case devlink::UpgradeFailure::kPackageUnreadable: return KelResult::kBadPackage;
    case devlink::UpgradeFailure::kStalled: return KelResult::kNoAnswer;
    default: return KelResult::kUpdateFailed;
  }
}

}  // namespace

void KelProgressMapper::Report(KelPhase phase, int percent, std::vector<KelProgressCall>& calls) {
  // A percent not above the last one reported makes no record, so the program sees percent
  // strictly rising.
  if (percent <= lastPercent_) return;
  lastPercent_ = percent;
  calls.push_back({static_cast<std::int32_t>(KelResult::kOk), phase, percent, false});
}

std::vector<KelProgressCall> KelProgressMapper::Map(const devlink::LinkNotice& notice) {
  std::vector<KelProgressCall> calls;
  switch (notice.kind) {
    case NoticeKind::kUpgradeAccepted:
      running_ = true;
      // A new update starts below zero so that its first record, 0, passes the rising check.
      lastPercent_ = -1;
      Report(KelPhase::kTransfer, 0, calls);
      break;
    case NoticeKind::kTransferProgress:
      // A total of 0 makes no record rather than divide by zero; the 64-bit product keeps done *
      // 90 from overflowing.
      if (running_ && notice.total != 0)
        Report(KelPhase::kTransfer,
               static_cast<int>(notice.done * static_cast<std::uint64_t>(kTransferShare) / notice.total), calls);
      break;
    case NoticeKind::kInstallProgress:
      // Integer division: device percent 50 gives 90 + 50 * 9 / 100 = 94, and 100 gives 99.
      if (running_)
        Report(KelPhase::kInstall, kTransferShare + notice.percent * (kLastInstallPercent - kTransferShare) / 100,
               calls);
      break;
    case NoticeKind::kUpgradeFinished:
      // Notices outside a running update are ignored and running_ is cleared, so each update gets
      // one end record.
      if (running_) calls.push_back({static_cast<std::int32_t>(KelResult::kOk), KelPhase::kDone, 100, true});
      running_ = false;
      break;
    case NoticeKind::kUpgradeFailed:
      // A failure ends at the last percent reported, or at 0 if none was.
      if (running_)
        calls.push_back({static_cast<std::int32_t>(FailureResult(notice.upgradeFailure)), KelPhase::kDone,
                         lastPercent_ < 0 ? 0 : lastPercent_, true});
      running_ = false;
      break;
    default: break;
  }
  return calls;
}

std::optional<KelMessageCall> KelMessageFor(const devlink::LinkNotice& notice) {
  if (notice.kind == NoticeKind::kServerEvent) {
    return KelMessageCall{static_cast<std::int32_t>(notice.event.code), notice.event.param1, notice.event.param2,
                          notice.event.text};
  }
  if (notice.kind == NoticeKind::kLinkLost) {
    return KelMessageCall{kKelMessageConnectionLost, static_cast<std::int32_t>(notice.linkEnd), 0, {}};
  }
  return std::nullopt;
}

KelResult RefusalResult(devlink::UpgradeFailure failure) {
  switch (failure) {
    case devlink::UpgradeFailure::kBusy: return KelResult::kBusy;
    default: return KelResult::kRefused;
  }
}

}  // namespace tessaly::kel
