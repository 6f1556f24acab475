// Fuzz target: whatever a raw ICMP socket may hand the reachability probe
// (any bytes, any announced IP header length) is judged without reading
// outside the datagram. The input's first two bytes are the identifier the
// probe looks for.
#include <cstddef>
#include <cstdint>

#include "upgrade/echo_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint16_t identifier = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  tessaly::CheckEchoReply(data + 2, size - 2, identifier);
  return 0;
}
