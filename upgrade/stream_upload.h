// The firmware stream over an established connection, from the command to
// the device's final reply: the bytes of all three stream kinds, the upload
// loop with its progress, and every result code of that part. The
// connection and the package file are interfaces, so the exchange is the
// same against a real socket and against a test's fake device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "upgrade/stream_protocol.h"
#include "upgrade/upgrade_sink.h"
#include "upgrade/worker_control.h"

namespace tessaly {

class StreamConnection {
 public:
  virtual ~StreamConnection() = default;
  // One send of the bytes; the count that went out, or -1 on an error, a
  // time-out or a stop request.
  virtual long Send(const std::uint8_t* data, std::size_t size) = 0;
  // One receive of up to `size` bytes: the count, 0 when the peer closed,
  // -1 on an error, a time-out or a stop request.
  virtual long Receive(std::uint8_t* buffer, std::size_t size) = 0;
};

class PackageReader {
 public:
  virtual ~PackageReader() = default;
  // The next up to `size` bytes of the package: the count, 0 at its end, -1
  // when the read failed.
  virtual long Read(std::uint8_t* buffer, std::size_t size) = 0;
};

// Streams the `length` bytes of `package` as `kind` does:
//   1. the command in one send (kStreamCommandNotSent when short, except for
//      the plain kind, which does not check);
//   2. the command reply: kStreamNoCommandReply unless a byte arrives;
//   3. the length field in one send, unchecked (length-field kinds only);
//   4. the package in chunks of up to kStreamChunkBytes, each read from the
//      package just before it goes out (kStreamChunkNotSent for a short
//      send), with the upload's share of the bar (0 to 50) shown whenever
//      it changes;
//   5. the final reply: judged by PlainFinalReplyResult for the plain kind,
//      read and not judged for the others.
// Never reads past `length`; a package that ends early or fails to read
// gives kStreamFileUnreadable. Between chunks a stop request ends the
// stream with kStreamStopped.
int StreamPackage(StreamKind kind, std::uint64_t length, StreamConnection& connection, PackageReader& package,
                  WorkerControl& control, UpgradeSink& sink);

}  // namespace tessaly
