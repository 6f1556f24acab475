// The TCP socket record: bounded connect, send and receive, for the raw
// firmware stream and for the HTTP exchanges of the portable client core.
#include "http/tcp_client_win.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "http/http_text.h"

namespace {

timeval TimevalOf(int milliseconds) {
  timeval wait{};
  wait.tv_sec = milliseconds / 1000;
  wait.tv_usec = (milliseconds % 1000) * 1000;
  return wait;
}

}  // namespace

bool CTcpClient::CreateSocket(int family) {
  socket = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
  return socket != INVALID_SOCKET;
}

bool CTcpClient::ApplyTimeouts() {
  const DWORD sendMs = static_cast<DWORD>(sendTimeoutMs);
  const DWORD receiveMs = static_cast<DWORD>(receiveTimeoutMs);
  return ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendMs), sizeof sendMs) == 0 &&
         ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveMs), sizeof receiveMs) == 0;
}

bool CTcpClient::ConnectWithin(const sockaddr* address, int length, int timeoutMs) {
  if (socket == INVALID_SOCKET) return false;
  nonBlocking = 1;
  if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) return false;
  if (::connect(socket, address, length) == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK) return false;
  // Winsock reports a refused connect in the exception set, not the write
  // set: watching both ends a refusal at once instead of at the time-out.
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  timeval wait = TimevalOf(timeoutMs);
  if (::select(0, nullptr, &writable, &failed, &wait) <= 0) return false;
  if (FD_ISSET(socket, &failed) || !FD_ISSET(socket, &writable)) return false;
  int error = 0;
  int errorLength = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &errorLength) != 0 || error != 0) {
    return false;
  }
  nonBlocking = 0;
  return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

int CTcpClient::Open(int family) {
  Close();
  connectTimeoutMs = sendTimeoutMs = receiveTimeoutMs = kTcpDefaultTimeoutMs;
  if (!CreateSocket(family)) return 0;
  if (!ApplyTimeouts()) {
    Close();
    return 0;
  }
  return 1;
}

int CTcpClient::Connect(const sockaddr* address, int length) {
  return ConnectWithin(address, length, connectTimeoutMs) ? 1 : 0;
}

bool CTcpClient::Receive(char* buffer, int& count) {
  count = ::recv(socket, buffer, kTcpReceiveBytes, 0);
  return count >= 0;
}

bool CTcpClient::Open(const std::string& host, int port, int ioTimeoutMs) {
  Close();
  connectTimeoutMs = tessaly::kConnectTimeoutMs;
  sendTimeoutMs = receiveTimeoutMs = ioTimeoutMs;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  sockaddr_in peer{};
  std::memcpy(&peer, found->ai_addr, std::min<std::size_t>(sizeof peer, found->ai_addrlen));
  ::freeaddrinfo(found);
  peer.sin_family = AF_INET;
  peer.sin_port = ::htons(static_cast<u_short>(port));

  if (!CreateSocket(AF_INET) ||
      !ConnectWithin(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, connectTimeoutMs) || !ApplyTimeouts()) {
    Close();
    return false;
  }
  m_deadline = ::GetTickCount64() + static_cast<unsigned long long>(kHttpDeadlineTimeouts) * ioTimeoutMs +
               kHttpDeadlineSlackMs;
  return true;
}

bool CTcpClient::Send(const char* data, std::size_t size) {
  if (socket == INVALID_SOCKET || size > static_cast<std::size_t>(INT_MAX)) return false;
  return ::send(socket, data, static_cast<int>(size), 0) == static_cast<int>(size);
}

std::size_t CTcpClient::Receive(char* buffer, std::size_t size) {
  if (socket == INVALID_SOCKET || size == 0) return 0;
  int waitMs = receiveTimeoutMs;
  if (m_deadline != 0) {
    const unsigned long long now = ::GetTickCount64();
    if (now >= m_deadline) return 0;
    waitMs = static_cast<int>(std::min<unsigned long long>(static_cast<unsigned long long>(waitMs), m_deadline - now));
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval wait = TimevalOf(waitMs);
  if (::select(0, &readable, nullptr, nullptr, &wait) <= 0) return 0;
  const int received = ::recv(socket, buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
  return received > 0 ? static_cast<std::size_t>(received) : 0;
}

void CTcpClient::Close() {
  if (socket != INVALID_SOCKET) {
    ::closesocket(socket);
    socket = INVALID_SOCKET;
  }
  m_deadline = 0;
}
