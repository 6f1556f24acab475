// Per-kind facts of the discovery protocol and the shared header writer.
#include "discovery/wire_format.h"

#include <algorithm>

namespace tessaly {

const char* MagicOf(ProtocolFamily family) { return family == ProtocolFamily::Old ? kMagicOld : kMagicNew; }

// Only the Old kind belongs to the Old family; Primary and Extended are both New.
ProtocolFamily FamilyOf(ReplyKind kind) { return kind == ReplyKind::Old ? ProtocolFamily::Old : ProtocolFamily::New; }

SearchCommand CommandOf(ReplyKind kind) {
  // Only the extended reply uses ReplyEx (11); Old and Primary answer with Reply (1).
  return kind == ReplyKind::Extended ? SearchCommand::ReplyEx : SearchCommand::Reply;
}

std::size_t BlockSizeOf(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Old:
      return kSearchReplyOldSize;
    case ReplyKind::Primary:
      return kSearchReplySize;
    case ReplyKind::Extended:
      return kSearchReplyExSize;
  }
  // Reached only by a value outside the three kinds, which gets size 0.
  return 0;
}

void WritePacketHeader(ByteWriter& block, ProtocolFamily family, std::uint8_t command) {
  block.text(0, kMagicFieldSize, MagicOf(family));
  block.u8(kCommandOffset, command);
}

std::vector<std::uint8_t> FixedSizeBlock(const void* data, std::size_t length, std::size_t size) {
  std::vector<std::uint8_t> block(size, 0);
  if (data != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Longer data is cut to size and shorter data keeps the zero tail: 300 bytes into 280 copies
    // 280, 100 bytes leaves 180 zeros; null data gives all zeros.
    std::copy(bytes, bytes + std::min(length, size), block.begin());
  }
  return block;
}

}  // namespace tessaly
