// InterfaceSocket: a UDP socket bound to one local IPv4 address with
// broadcasting allowed, and that address in host byte order (first octet
// most significant). An entry whose sock is INVALID_SOCKET is dead: its
// socket was closed after a receive error, and the next refresh removes it.
#pragma once

#include <winsock2.h>

#include <cstdint>

struct InterfaceSocket {
  SOCKET sock = INVALID_SOCKET;
  std::uint32_t address = 0;
};

// Stops Windows from reporting an ICMP port-unreachable about an earlier
// send as a receive error (WSAECONNRESET) on UDP socket `sock`. A failure
// is harmless: the receivers drop such an error's datagram anyway.
void TurnOffConnectionResets(SOCKET sock);
