// What a receive error on an interface socket means. A datagram longer than
// the receive block (WSAEMSGSIZE) and an ICMP port-unreachable reported for
// an earlier send (WSAECONNRESET) are about one datagram, not the socket:
// the receiver drops it and keeps the socket. Any other error retires the
// socket until the next refresh.
#pragma once

namespace tessaly {

enum class ReceiveErrorAction { kDropDatagram, kRetireSocket };
constexpr int kWsaMessageTooLong = 10040;   // WSAEMSGSIZE
constexpr int kWsaConnectionReset = 10054;  // WSAECONNRESET
ReceiveErrorAction ActionForReceiveError(int wsaError);

}  // namespace tessaly
