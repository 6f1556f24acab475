// The stream exchange. Progress is shown only when its value changes: a 64
// MiB package is 52 429 chunks but at most 51 distinct upload values.
#include "upgrade/stream_upload.h"

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

// A single Send call; a partial send counts as a failure.
bool SendAll(StreamConnection& connection, const std::uint8_t* data, std::size_t size) {
  return connection.Send(data, size) == static_cast<long>(size);
}

}  // namespace

int StreamPackage(StreamKind kind, std::uint64_t length, StreamConnection& connection, PackageReader& package,
                  WorkerControl& control, UpgradeSink& sink) {
  const std::string command = UpgradeCommandText(length);
  const bool commandSent = SendAll(connection, reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
  // A failed command send ends only the length-field kinds. The plain stream still goes on to wait
  // for the command reply.
  if (!commandSent && SendsLengthField(kind)) return kStreamCommandNotSent;

  std::array<std::uint8_t, kStreamReplyBytes> reply{};
  if (connection.Receive(reply.data(), reply.size()) < 1) return kStreamNoCommandReply;

  if (SendsLengthField(kind)) {
    const std::array<std::uint8_t, 4> field = LengthField(static_cast<std::uint32_t>(length));
    connection.Send(field.data(), field.size());
  }

  std::array<std::uint8_t, kStreamChunkBytes> chunk{};
  std::uint64_t sent = 0;
  // Starts at -1 so the first computed progress is always shown.
  int shown = -1;
  while (sent < length) {
    // A stop request is checked before each chunk, so it takes effect between chunks.
    if (!control.Running()) return kStreamStopped;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), length - sent));
    const long got = package.Read(chunk.data(), want);
    // A read error, or a package that ends before `length` bytes, stops the upload.
    if (got <= 0) return kStreamFileUnreadable;
    if (!SendAll(connection, chunk.data(), static_cast<std::size_t>(got))) return kStreamChunkNotSent;
    sent += static_cast<std::uint64_t>(got);
    const int progress = UploadProgress(sent, length);
    if (progress != shown) {
      sink.ShowProgress(progress);
      shown = progress;
    }
  }

  reply.fill(0);
  const long received = connection.Receive(reply.data(), reply.size());
  // Only the plain stream's result depends on the final reply. The other kinds receive it but
  // ignore it.
  if (kind != StreamKind::kPlain) return kStreamOk;
  // A failed or empty receive is passed on as 0 bytes, which makes the result
  // kStreamBadFinalReply.
  return PlainFinalReplyResult(reply.data(), received > 0 ? static_cast<std::size_t>(received) : 0);
}

}  // namespace tessaly
