// One UDP datagram out with a chosen source address, for device sockets
// bound to every address of their namespace.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaly::sim {

// Sends `size` bytes from `fd` to toIp:toPort with `sourceIp` (an address
// the namespace holds) as the source. Addresses are host order. False with
// errno set.
bool SendUdpFrom(int fd, const void* data, std::size_t size, std::uint32_t sourceIp, std::uint32_t toIp,
                 std::uint16_t toPort);

}  // namespace tessaly::sim
