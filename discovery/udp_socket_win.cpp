// The UDP socket record and the readiness wait.
#include "discovery/udp_socket_win.h"

#include <mswsock.h>

namespace {

// Stops Windows from reporting an ICMP port-unreachable about an earlier
// send as a receive error (WSAECONNRESET). A failure is harmless: the
// receivers drop such an error's datagram anyway.
void TurnOffConnectionResets(SOCKET sock) {
  // FALSE asks Winsock not to report the resets; the byte count the call fills is required by it
  // but unused.
  BOOL reportResets = FALSE;
  DWORD returned = 0;
  ::WSAIoctl(sock, SIO_UDP_CONNRESET, &reportResets, sizeof reportResets, nullptr, 0, &returned, nullptr, nullptr);
}

sockaddr_in Ipv4(std::uint32_t address, std::uint16_t port) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = ::htons(port);
  target.sin_addr.s_addr = ::htonl(address);
  return target;
}

}  // namespace

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // The self check matters: without it Close would shut this socket and the copy would then take
  // INVALID_SOCKET from itself, leaving the object closed.
  if (this != &other) {
    Close();
    m_socket = other.m_socket;
    other.m_socket = INVALID_SOCKET;
  }
  return *this;
}

bool UdpSocket::OpenBroadcast(std::uint32_t localAddress) {
  // Closing first means a failed open leaves the object with no socket, never the previous one.
  Close();
  SOCKET sock = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (sock == INVALID_SOCKET) return false;
  const int allowBroadcast = 1;
  // Without SO_BROADCAST Winsock refuses sends to the limited broadcast address.
  if (::setsockopt(sock, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&allowBroadcast),
                   sizeof allowBroadcast) != 0) {
    ::closesocket(sock);
    return false;
  }
  TurnOffConnectionResets(sock);
  // A failure leaves the default buffer: the socket still works.
  const int receiveBuffer = kReceiveBufferBytes;
  ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof receiveBuffer);
  // Port 0 lets the system pick a free port.
  const sockaddr_in local = Ipv4(localAddress, 0);
  if (::bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ::closesocket(sock);
    return false;
  }
  // The handle is stored only after every required step has succeeded, so IsOpen never reports a
  // half-set-up socket.
  m_socket = sock;
  return true;
}

void UdpSocket::Close() {
  if (m_socket != INVALID_SOCKET) {
    ::closesocket(m_socket);
    m_socket = INVALID_SOCKET;
  }
}

bool UdpSocket::BoundAddress(std::uint32_t& address) const {
  sockaddr_in bound{};
  int length = sizeof bound;
  if (m_socket == INVALID_SOCKET || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return false;
  }
  address = ::ntohl(bound.sin_addr.s_addr);
  return true;
}

int UdpSocket::SendTo(const std::vector<std::uint8_t>& datagram, std::uint32_t address, std::uint16_t port) const {
  const sockaddr_in target = Ipv4(address, port);
  return ::sendto(m_socket, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()), 0,
                  reinterpret_cast<const sockaddr*>(&target), sizeof target);
}

UdpSocket::Received UdpSocket::ReceiveFrom(std::uint8_t* buffer, std::size_t size) const {
  sockaddr_in from{};
  int fromLength = sizeof from;
  Received received;
  received.bytes = ::recvfrom(m_socket, reinterpret_cast<char*>(buffer), static_cast<int>(size), 0,
                              reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (received.bytes == SOCKET_ERROR) received.error = ::WSAGetLastError();
  // The sender is converted even on failure; `from` starts zeroed, so a failed receive that fills
  // no address reports 0.
  received.sender = ::ntohl(from.sin_addr.s_addr);
  return received;
}

bool UdpSocket::DatagramWaiting() const {
  u_long bytes = 0;
  // A closed socket answers false without asking; otherwise a pending byte count above zero means
  // recvfrom will not block.
  return m_socket != INVALID_SOCKET && ::ioctlsocket(m_socket, FIONREAD, &bytes) == 0 && bytes > 0;
}

int WaitReadable(const std::vector<SOCKET>& sockets, int timeoutMs, fd_set& ready) {
  FD_ZERO(&ready);
  for (SOCKET sock : sockets) {
    // Sockets past FD_SETSIZE and repeats are left out, so the set never overflows and fd_count
    // counts distinct sockets.
    if (ready.fd_count < FD_SETSIZE && !FD_ISSET(sock, &ready)) FD_SET(sock, &ready);
  }
  if (ready.fd_count == 0) {
    // Winsock refuses a wait on no socket at all.
    ::Sleep(static_cast<DWORD>(timeoutMs));
    return 0;
  }
  timeval wait{};
  // The time-out is split for timeval: 1500 ms becomes 1 s and 500000 µs.
  wait.tv_sec = timeoutMs / 1000;
  wait.tv_usec = (timeoutMs % 1000) * 1000;
  // Winsock ignores the first argument; select rewrites `ready` to hold only the readable sockets.
  return ::select(0, &ready, nullptr, nullptr, &wait);
}
