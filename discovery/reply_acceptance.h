// The receivers' test of whether a datagram is a search reply at all, and
// the fixed-size block a receiver queues for an accepted one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "discovery/wire_format.h"

namespace tessaly {

// True when the first `length` bytes of `data` start with the family magic
// as a whole zero-terminated string (11 characters, then a zero at offset
// 11) and byte 12 equals `expectedCommand`. Nothing else is checked: not the
// length beyond the header, not the sender. Never reads past `length`, so a
// datagram shorter than the 13-byte header is never accepted.
bool IsAcceptedReply(const void* data, std::size_t length, ProtocolFamily family, std::uint8_t expectedCommand);

// The same test with the family and command of one reply kind:
// Old = "search....." and 1, Primary = "searching.." and 1,
// Extended = "searching.." and 11.
bool IsAcceptedReply(const void* data, std::size_t length, ReplyKind kind);

// One queued reply: a copy of the received datagram in a block of exactly
// the kind's size (280, 348 or 544 bytes). A shorter datagram gets a zero
// tail; a longer one keeps only the block's size.
class ReplyBlock {
 public:
  ReplyBlock(ReplyKind kind, const void* data, std::size_t length)
      : kind_(kind), bytes_(FixedSizeBlock(data, length, BlockSizeOf(kind))) {}

  ReplyKind kind() const { return kind_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  ReplyKind kind_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tessaly
