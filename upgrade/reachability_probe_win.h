// Does a device still answer ICMP echo? Two independent probes: the system's
// ICMP helper (PingIcmpApi) and an echo request of our own on a raw ICMP
// socket (PingRaw), which also times the round trip. Each waits about one
// second at most and reports 0 for every kind of failure: an unresolvable
// host, a refused socket (no right to raw sockets), a send error, no answer.
#pragma once

#include <winsock2.h>

// The high-resolution counter's frequency, read once per wait.
struct ProbeClock {
  LONGLONG frequency = 0;  // counts per second
  void Start();
};

// Filled by a successful PingRaw.
struct EchoResult {
  DWORD address = 0;    // the reply's sender, as received (network byte order)
  int roundTripMs = 0;  // between the send and the receive
};

// One echo of the 12 bytes "Data Buffer" and a NUL through the ICMP helper,
// waiting 1000 ms. `host` is a dotted address or a name; the first address
// of its lookup is pinged. 1 when an echo reply arrived.
int PingIcmpApi(const char* host);

// One 44-byte echo request on a raw ICMP socket to `host` (a dotted address,
// else the first IPv4 address of its lookup), then up to one second for the
// reply that carries this process's identifier from that address.
// Datagrams that are not it (the request itself looped back, another
// program's echo traffic, ICMP errors) are skipped within that second. 1 and
// `result` filled on success; 0 otherwise, with the last error saying why:
// the send's error, 10060 when nothing came, 59 when only other datagrams
// came.
int PingRaw(EchoResult& result, const char* host, const ProbeClock& clock);

// The echo request: identifier the low 16 bits of the process id, sequence
// 0, the tick count, 32 bytes of "E". `buffer` holds 44 bytes.
void BuildEchoRequest(char* buffer);

// How long PingRaw waits for its reply.
constexpr int kEchoWaitMs = 1000;

// Waits up to `timeoutMs` (1 s unless told) for `socket` to become
// readable. 0 when the wait failed; otherwise 1 with `ready` 1 (readable)
// or 0 (timed out).
int WaitReadable(SOCKET socket, int& ready, int timeoutMs = kEchoWaitMs);
