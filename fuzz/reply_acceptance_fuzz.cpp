// Fuzzes the receivers' acceptance test against a plain restatement of it.
// The first byte picks the receiver (0 Old, 1 Primary, 2 Extended); the rest
// is the datagram, in a buffer of exactly its length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "discovery/reply_acceptance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  if (size == 0) return 0;
  const ReplyKind kind = static_cast<ReplyKind>(data[0] % 3);
  const std::uint8_t* datagram = data + 1;
  const std::size_t length = size - 1;

  const bool accepted = IsAcceptedReply(datagram, length, kind);
  const char* magic = MagicOf(FamilyOf(kind));
  const bool expected = length >= kPacketHeaderSize &&
                        std::strncmp(reinterpret_cast<const char*>(datagram), magic, kMagicFieldSize) == 0 &&
                        datagram[kCommandOffset] == static_cast<std::uint8_t>(CommandOf(kind));
  if (accepted != expected) std::abort();
  return 0;
}
