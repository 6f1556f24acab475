// Fuzz target: a device's answers during an upgrade, as the stream worker and
// the progress polling read them: the plain stream's final reply and the
// body of a progress answer. Neither may read past the bytes received.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "upgrade/progress_polling.h"
#include "upgrade/stream_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tessaly::PlainFinalReplyResult(data, size);
  const std::optional<int> reported =
      tessaly::ReportedProgress(std::string_view(reinterpret_cast<const char*>(data), size));
  if (reported) tessaly::ShownProgress(*reported);
  return 0;
}
