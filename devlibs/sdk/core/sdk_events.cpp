// Notices to events: one login event, progress values rising from 0, one
// outcome per upgrade, and event 2 when the link ends after the login.
#include "devlibs/sdk/core/sdk_events.h"

namespace tessaly::sdk {

using devlink::NoticeKind;

// Only a value above the last one reported is passed on, so each percent reaches the callback once
// and never goes back; lastPercent_ starts at -1 so that 0 can pass.
void SdkEventMapper::Progress(int percent, std::vector<SdkEventCall>& calls) {
  if (percent <= lastPercent_) return;
  lastPercent_ = percent;
  calls.push_back({SdkEvent::kUpgradeProgress, percent});
}

std::vector<SdkEventCall> SdkEventMapper::Map(const devlink::LinkNotice& notice) {
  std::vector<SdkEventCall> calls;
  // With installation reports the transfer fills only the first half of the scale, because the
  // installation reports fill the second half.
  const int transferShare = installReports_ ? 50 : 100;
  switch (notice.kind) {
    case NoticeKind::kLoginAccepted: calls.push_back({SdkEvent::kLoginAccepted}); break;
    case NoticeKind::kLoginRefused: calls.push_back({SdkEvent::kLoginRefused}); break;
    case NoticeKind::kUpgradeAccepted:
      // Resetting to -1 before reporting 0 lets a second upgrade start again from 0 even after an
      // earlier one reached 100.
      lastPercent_ = -1;
      Progress(0, calls);
      break;
    case NoticeKind::kTransferProgress:
      // A total of 0 is skipped so there is no division by zero; transferShare is widened to 64
      // bits before the multiplication, e.g. 3,000 of 12,000 bytes with installation reports gives
      // 3000 * 50 / 12000 = 12.
      if (notice.total != 0)
        Progress(static_cast<int>(notice.done * static_cast<std::uint64_t>(transferShare) / notice.total), calls);
      break;
    case NoticeKind::kInstallProgress:
      // Installation percent 0 to 100 maps to 50 to 100, e.g. 40 gives 70; without installation
      // reports these notices make no event.
      if (installReports_) Progress(50 + notice.percent / 2, calls);
      break;
    case NoticeKind::kUpgradeFinished: calls.push_back({SdkEvent::kUpgradeFinished}); break;
    case NoticeKind::kUpgradeRefused:
    case NoticeKind::kUpgradeFailed: calls.push_back({SdkEvent::kUpgradeFailed}); break;
    case NoticeKind::kLinkLost: calls.push_back({SdkEvent::kDisconnected}); break;
    // Server information and server events have no SDK event code and are dropped.
    case NoticeKind::kServerInfo:
    case NoticeKind::kServerEvent: break;
  }
  return calls;
}

}  // namespace tessaly::sdk
