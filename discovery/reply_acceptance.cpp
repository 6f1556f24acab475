// Acceptance test for received search replies.
#include "discovery/reply_acceptance.h"

#include <cstring>

namespace tessaly {

bool IsAcceptedReply(const void* data, std::size_t length, ProtocolFamily family, std::uint8_t expectedCommand) {
  // The header must be there in full: bytes past `length` were not sent, so
  // they cannot vouch for the magic's terminator or the command.
  if (data == nullptr || length < kPacketHeaderSize) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Comparing the field with the magic's zero byte included is the
  // whole-string comparison: a non-zero byte 11 is a different string.
  if (std::memcmp(bytes, MagicOf(family), kMagicFieldSize) != 0) return false;
  return bytes[kCommandOffset] == expectedCommand;
}

bool IsAcceptedReply(const void* data, std::size_t length, ReplyKind kind) {
  return IsAcceptedReply(data, length, FamilyOf(kind), static_cast<std::uint8_t>(CommandOf(kind)));
}

}  // namespace tessaly
