// The end of a stream upgrade as the panel applies it.
#include "upgrade/stream_outcome.h"

namespace tessaly {

const wchar_t kUploadFailedMessage[] = L"Upload file failed!";

UpgradeOutcome StreamOutcome(StreamKind kind, int result) {
  UpgradeOutcome outcome;
  outcome.result = result;
  outcome.reset.clearUpgrading = true;
  outcome.reset.clearBusy = true;
  outcome.reset.clearPathAndPassword = true;
  if (result != kStreamOk) {
    outcome.reset.barToZero = true;
    outcome.message = kUploadFailedMessage;
    outcome.order = kind == StreamKind::kPlain ? MessageOrder::kMessageFirst : MessageOrder::kResetFirst;
  }
  return outcome;
}

}  // namespace tessaly
