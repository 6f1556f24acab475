// The program's side of a search, as a small client for tests and for the
// tessaly-sim-probe tool: one UDP socket per local address of the current
// namespace, a request broadcast from each, replies collected for a while.
// Run it only inside the simulator's tool namespace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/discovery_protocol.h"

namespace tessaly::sim {

struct ProbeReply {
  std::uint32_t localAddress = 0;  // the receiving socket's address
  std::uint32_t fromIp = 0;
  std::uint16_t fromPort = 0;
  std::uint16_t localPort = 0;
  std::size_t wireSize = 0;  // the datagram's real length
  std::vector<std::uint8_t> bytes;
  std::uint64_t elapsedMs = 0;  // from the send to the arrival
};

// Moves the calling thread into /run/netns/<name>.
bool EnterNamedNamespace(const std::string& name, std::string& error);

// IPv4 addresses of the current namespace's interfaces, loopback excepted.
std::vector<std::uint32_t> LocalAddresses();

// Sends `kind` to 255.255.255.255:6789 from a socket bound to each address
// and gathers every datagram that arrives within `waitMs`.
bool Probe(RequestKind kind, const std::vector<std::uint32_t>& localAddresses, std::uint32_t waitMs,
           std::vector<ProbeReply>& replies, std::string& error);

// One line describing a reply for people: kind, sender and key fields.
std::string DescribeReply(const ProbeReply& reply);

}  // namespace tessaly::sim
