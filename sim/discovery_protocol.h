// The device side of the UDP discovery protocol: recognising the three search
// requests and building the three replies a device sends back. Written from
// the byte tables on its own, so it cross-checks the program's decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/device.h"

namespace tessaly::sim {

constexpr std::uint16_t kDiscoveryPort = 6789;

constexpr std::size_t kSearchRequestOldSize = 263;
constexpr std::size_t kSearchRequestSize = 180;
constexpr std::size_t kSearchRequestExSize = 114;
constexpr std::size_t kSearchReplyOldSize = 280;
constexpr std::size_t kSearchReplySize = 348;
constexpr std::size_t kSearchReplyExSize = 544;
// Longer than any receiver's block, so the receive reports "message too long".
constexpr std::size_t kOversizeReplySize = 600;
// Largest datagram a device reads; anything longer is no request of ours.
constexpr std::size_t kMaxRequestSize = 2048;

// Every datagram of the protocol opens with the family's magic (11
// characters and a zero byte) and a command byte.
constexpr char kMagicOld[] = "search.....";
constexpr char kMagicNew[] = "searching..";
constexpr std::size_t kMagicField = 12;
constexpr std::size_t kCommandOffset = 12;
static_assert(sizeof kMagicOld == kMagicField && sizeof kMagicNew == kMagicField);

constexpr std::uint8_t kCommandSearch = 2;
constexpr std::uint8_t kCommandReply = 1;
constexpr std::uint8_t kCommandSearchEx = 10;
constexpr std::uint8_t kCommandReplyEx = 11;

enum class RequestKind { None, SearchOld, Search, SearchEx };

const char* RequestName(RequestKind kind);
const char* ReplyName(RequestKind kind);

// Which search request a datagram is: magic (11 characters and a zero byte),
// command byte and exact size must all match; otherwise None.
RequestKind ClassifyRequest(const std::uint8_t* data, std::size_t size);

// The sender's local-address text of an Old or primary request ("" otherwise).
std::string RequestLocalAddress(RequestKind kind, const std::uint8_t* data, std::size_t size);

// True when the device's family answers this kind of request.
bool DeviceAnswers(const Device& device, RequestKind kind);

// The reply bytes the device sends for `kind`, with its misbehaviours that
// change bytes applied (silence and repetition are the sender's business).
std::vector<std::uint8_t> BuildReply(RequestKind kind, const Device& device);

// A request as the program sends it; `localAddress` (host order) fills the
// local-address field of Old and primary requests. Used by the probe.
std::vector<std::uint8_t> BuildRequest(RequestKind kind, std::uint32_t localAddress);

}  // namespace tessaly::sim
