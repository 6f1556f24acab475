// The two probes over the ICMP helper and a raw socket. Every handle, socket
// and address list is released on every path.
#include "upgrade/reachability_probe_win.h"

#include <ws2tcpip.h>
// iphlpapi.h must follow the Winsock headers.
#include <iphlpapi.h>
#include <icmpapi.h>

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "upgrade/echo_packet.h"

namespace {

// The ICMP helper's wait for an answer, and the raw probe's fallback wait when it is called
// without a time-out.
constexpr DWORD kIcmpTimeoutMs = 1000;
constexpr char kIcmpData[] = "Data Buffer";  // 11 characters and the NUL: 12 bytes
// Room for one reply record, the 12 echoed bytes and 8 more bytes; the ICMP helper fills this
// buffer with the reply.
constexpr DWORD kIcmpReplyBytes = sizeof(ICMP_ECHO_REPLY) + sizeof kIcmpData + 8;
constexpr int kRawReceiveBytes = 1024;
constexpr DWORD kErrorUnexpectedNetwork = 59;  // ERROR_UNEXP_NET_ERR

// Closes a raw socket when PingRaw returns on any path; copying is deleted so the socket is closed
// once.
class ScopedSocket {
 public:
  explicit ScopedSocket(SOCKET socket) : m_socket(socket) {}
  ~ScopedSocket() {
    if (m_socket != INVALID_SOCKET) {
      // closesocket would overwrite the error the caller reports.
      const int error = ::WSAGetLastError();
      ::closesocket(m_socket);
      ::WSASetLastError(error);
    }
  }
  ScopedSocket(const ScopedSocket&) = delete;
  ScopedSocket& operator=(const ScopedSocket&) = delete;
  SOCKET get() const { return m_socket; }

 private:
  SOCKET m_socket;
};

// The deleter of the ICMP helper's handle. unique_ptr calls it only for a non-null handle, so
// PingIcmpApi must keep INVALID_HANDLE_VALUE out of it.
struct IcmpHandleCloser {
  void operator()(void* handle) const { ::IcmpCloseHandle(handle); }
};

// The first IPv4 address of `host`'s lookup, network byte order.
bool LookUpIpv4(const char* host, IN_ADDR& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  // On failure nothing was allocated, so there is nothing to free. The AF_INET hint makes every
  // entry a sockaddr_in, which is why the cast below holds.
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

// `host` as a dotted IPv4 address, else resolved.
bool HostAddress(const char* host, IN_ADDR& address) {
  // A dotted address is used as it stands, with no name lookup.
  if (::inet_pton(AF_INET, host, &address) == 1) return true;
  return LookUpIpv4(host, address);
}

// Raw counter ticks; PingRaw turns their difference into milliseconds with ProbeClock::frequency.
LONGLONG Counter() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

// Must run before PingRaw, or the frequency stays 0 and the round trip is reported as 0.
void ProbeClock::Start() {
  LARGE_INTEGER frequencyValue{};
  ::QueryPerformanceFrequency(&frequencyValue);
  frequency = frequencyValue.QuadPart;
}

int PingIcmpApi(const char* host) {
  IN_ADDR address{};
  if (!LookUpIpv4(host, address)) return 0;
  std::unique_ptr<void, IcmpHandleCloser> icmp(::IcmpCreateFile());
  if (icmp.get() == INVALID_HANDLE_VALUE) {
    // The invalid handle is not a null pointer, so it is released here to keep the deleter from
    // closing it.
    icmp.release();
    return 0;
  }
  std::unique_ptr<unsigned char[]> reply(new (std::nothrow) unsigned char[kIcmpReplyBytes]);
  if (!reply) return 0;
  // A writable copy of the request data, because the helper takes a non-const buffer.
  char data[sizeof kIcmpData];
  std::memcpy(data, kIcmpData, sizeof data);
  const DWORD replies = ::IcmpSendEcho2(icmp.get(), nullptr, nullptr, nullptr, address.S_un.S_addr, data, sizeof data,
                                        nullptr, reply.get(), kIcmpReplyBytes, kIcmpTimeoutMs);
  // An error report (an unreachable host) also fills a reply record; only
  // an echo reply counts.
  return replies > 0 && reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.get())->Status == IP_SUCCESS ? 1 : 0;
}

// `buffer` must hold tessaly::kEchoRequestBytes bytes.
void BuildEchoRequest(char* buffer) {
  const auto request = tessaly::BuildEchoRequest(static_cast<std::uint16_t>(::GetCurrentProcessId()),
                                                 static_cast<std::uint32_t>(::GetTickCount()));
  std::memcpy(buffer, request.data(), request.size());
}

int WaitReadable(SOCKET socket, int& ready, int timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  // Splits the milliseconds into seconds and microseconds: 1500 gives {1, 500000}.
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int result = ::select(0, &readable, nullptr, nullptr, &wait);
  // A failed select leaves its own last error for the caller; `ready` is not touched.
  if (result == SOCKET_ERROR) return 0;
  ready = result > 0 ? 1 : 0;
  return 1;
}

int PingRaw(EchoResult& result, const char* host, const ProbeClock& clock) {
  IN_ADDR address{};
  if (!HostAddress(host, address)) return 0;
  ScopedSocket sock(::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP));
  if (sock.get() == INVALID_SOCKET) return 0;

  char request[tessaly::kEchoRequestBytes];
  BuildEchoRequest(request);
  const LONGLONG sentAt = Counter();
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr = address;
  if (::sendto(sock.get(), request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) ==
      SOCKET_ERROR) {
    return 0;
  }

  // The same truncated process id that BuildEchoRequest puts into the request, so a reply can be
  // matched to it.
  const std::uint16_t identifier = static_cast<std::uint16_t>(::GetCurrentProcessId());
  std::unique_ptr<char[]> datagram(new (std::nothrow) char[kRawReceiveBytes]);
  if (!datagram) return 0;
  const ULONGLONG deadline = ::GetTickCount64() + kEchoWaitMs;
  bool sawOtherDatagram = false;
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    int ready = 0;
    // A failed wait keeps its own error.
    if (now < deadline && WaitReadable(sock.get(), ready, static_cast<int>(deadline - now)) == 0) return 0;
    if (ready == 0) {
      ::WSASetLastError(sawOtherDatagram ? kErrorUnexpectedNetwork : WSAETIMEDOUT);
      return 0;
    }
    sockaddr_in from{};
    int fromLength = sizeof from;
    const int received =
        ::recvfrom(sock.get(), datagram.get(), kRawReceiveBytes, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    const LONGLONG receivedAt = Counter();
    if (received == SOCKET_ERROR) return 0;
    // A matching reply must come from the pinged address and pass CheckEchoReply with this
    // process's identifier. Anything else is skipped, and the loop goes on until the deadline.
    const bool fromTarget = from.sin_addr.S_un.S_addr == address.S_un.S_addr;
    if (!fromTarget ||
        tessaly::CheckEchoReply(reinterpret_cast<const std::uint8_t*>(datagram.get()),
                                static_cast<std::size_t>(received), identifier) != tessaly::EchoReplyCheck::kMatch) {
      sawOtherDatagram = true;
      continue;
    }
    result.address = from.sin_addr.S_un.S_addr;
    // With a frequency of 10,000,000 and a difference of 2,500,000 ticks, the round trip is 250
    // ms.
    result.roundTripMs = clock.frequency > 0 ? static_cast<int>((receivedAt - sentAt) * 1000 / clock.frequency) : 0;
    return 1;
  }
}
