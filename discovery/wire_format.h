// Constants of the discovery protocol: the UDP port, the datagram sizes, the
// two family magics, the command bytes, and the 13-byte header that every
// search and modify datagram begins with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/byte_io.h"

namespace tessaly {

constexpr std::uint16_t kDiscoveryPort = 6789;
// 255.255.255.255, the limited broadcast address every request goes to.
constexpr std::uint32_t kDiscoveryBroadcastAddress = 0xFFFFFFFFu;

constexpr std::size_t kSearchRequestOldSize = 263;
constexpr std::size_t kSearchRequestSize = 180;
constexpr std::size_t kSearchRequestExSize = 114;
constexpr std::size_t kSearchReplyOldSize = 280;
constexpr std::size_t kSearchReplySize = 348;
constexpr std::size_t kSearchReplyExSize = 544;

// Header: 11 magic characters, a zero byte at offset 11, the command at 12.
constexpr std::size_t kMagicLength = 11;
constexpr std::size_t kMagicFieldSize = 12;
constexpr std::size_t kCommandOffset = 12;
constexpr std::size_t kPacketHeaderSize = 13;

constexpr char kMagicOld[] = "search.....";
constexpr char kMagicNew[] = "searching..";
static_assert(sizeof kMagicOld == kMagicFieldSize && sizeof kMagicNew == kMagicFieldSize,
              "each magic is 11 characters and its zero byte");

// Old = search type 0, New = search type 1.
enum class ProtocolFamily { Old, New };

enum class SearchCommand : std::uint8_t {
  Reply = 1,
  Request = 2,
  RequestEx = 10,
  ReplyEx = 11,
};

// The three replies, each accepted by one receiver and held as a block of
// exactly its size: Old = SearchReplyOld, Primary = SearchReply,
// Extended = SearchReplyEx.
enum class ReplyKind { Old, Primary, Extended };

// "search....." or "searching..", without the zero byte.
const char* MagicOf(ProtocolFamily family);
ProtocolFamily FamilyOf(ReplyKind kind);
SearchCommand CommandOf(ReplyKind kind);
std::size_t BlockSizeOf(ReplyKind kind);

// Writes the magic of `family` with its zero byte and `command` at the start
// of `block`.
void WritePacketHeader(ByteWriter& block, ProtocolFamily family, std::uint8_t command);

// A zero-filled block of exactly `size` bytes holding the first
// min(length, size) bytes of `data`. Replies shorter than their block get a
// zero tail, so no decoder ever sees bytes the sender did not send.
std::vector<std::uint8_t> FixedSizeBlock(const void* data, std::size_t length, std::size_t size);

}  // namespace tessaly
