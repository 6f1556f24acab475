// How a stream upgrade ends the panel: on success the fields are emptied and
// both upgrade flags cleared, the bar staying at 100; on failure the bar also
// returns to 0 and "Upload file failed!" shows, before the reset for the
// plain stream and after it for the two length-field kinds.
#pragma once

#include "upgrade/stream_protocol.h"
#include "upgrade/upgrade_sink.h"

namespace tessaly {

extern const wchar_t kUploadFailedMessage[];  // "Upload file failed!"

UpgradeOutcome StreamOutcome(StreamKind kind, int result);

}  // namespace tessaly
