// UdpSocket: the one UDP socket of the program's own protocol, closed with
// the object. The search and the modify open their interface sockets
// through it, and the receivers and the modify exchange wait on it and read
// from it; it only moves bytes.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket() { Close(); }
  UdpSocket(UdpSocket&& other) noexcept : m_socket(other.m_socket) { other.m_socket = INVALID_SOCKET; }
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Opens an IPv4 UDP socket that may send broadcasts, bound to
  // `localAddress` (host order; 0 = any local address) and a port the
  // system picks, with a receive buffer of kReceiveBufferBytes and without
  // ICMP port-unreachable reports as receive errors. False, with no socket
  // left open, when it cannot be made, allowed to broadcast or bound.
  bool OpenBroadcast(std::uint32_t localAddress);
  void Close();
  bool IsOpen() const { return m_socket != INVALID_SOCKET; }
  SOCKET handle() const { return m_socket; }

  // The address the socket is bound to, in host order; false when the
  // system cannot say.
  bool BoundAddress(std::uint32_t& address) const;

  // Sends `datagram` in one datagram to `address`:`port` (host order) and
  // returns the send result (the byte count, or SOCKET_ERROR).
  int SendTo(const std::vector<std::uint8_t>& datagram, std::uint32_t address, std::uint16_t port) const;

  struct Received {
    int bytes = 0;             // the datagram's length, or SOCKET_ERROR
    int error = 0;             // WSAGetLastError() when bytes is SOCKET_ERROR
    std::uint32_t sender = 0;  // host order
  };
  // Receives one datagram of at most `size` bytes into `buffer`.
  Received ReceiveFrom(std::uint8_t* buffer, std::size_t size) const;
  // True when a datagram waits, so that receiving cannot block.
  bool DatagramWaiting() const;

  // A search can bring back a thousand replies within a few milliseconds;
  // the system's default buffer holds a couple of hundred of them. (Linux,
  // and so Wine, caps the size at twice net.core.rmem_max.)
  static constexpr int kReceiveBufferBytes = 1024 * 1024;

 private:
  SOCKET m_socket = INVALID_SOCKET;
};

// Waits at most `timeoutMs` until one of `sockets` (at most FD_SETSIZE are
// looked at) is readable and returns how many are, with them in `ready`:
// 0 on time-out, < 0 when the wait failed. With no socket it waits the time
// out, as an empty wait would, and returns 0.
int WaitReadable(const std::vector<SOCKET>& sockets, int timeoutMs, fd_set& ready);
