// IPv4 subnet helpers.
#include "devlibs/onvif/core/ipv4.h"

namespace tessaly::onvif {

int PrefixFromMask(std::uint32_t mask) {
  int prefix = 0;
  while (prefix < 32 && (mask & (0x80000000u >> prefix)) != 0) ++prefix;
  return MaskFromPrefix(prefix) == mask ? prefix : -1;
}

std::uint32_t MaskFromPrefix(int prefixLength) {
  if (prefixLength <= 0) return 0;
  // The ends are handled here because a shift by 32 is undefined. For 24, ~(0xFFFFFFFF >> 24)
  // gives 0xFFFFFF00.
  if (prefixLength >= 32) return 0xFFFFFFFFu;
  return ~(0xFFFFFFFFu >> prefixLength);
}

bool SameSubnet(std::uint32_t a, std::uint32_t b, std::uint32_t mask) { return (a & mask) == (b & mask); }

bool IsLinkLocal(std::uint32_t address) { return (address & 0xFFFF0000u) == 0xA9FE0000u; }

}  // namespace tessaly::onvif
