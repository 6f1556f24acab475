// Non-blocking Winsock: connect with select in slices, recv and send that
// never wait.
#include "devlibs/link/link_socket_win.h"

#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>

namespace tessaly::devlink {

namespace {

// Largest single send or receive call.
constexpr std::size_t kMaxCallBytes = 1024 * 1024;

}  // namespace

bool LinkSocket::Connect(const std::string& host, int port, std::uint32_t timeoutMs, const std::atomic<bool>& stop) {
  Close();
  in_addr address{};
  if (port < 1 || port > 65535 || stop.load() || InetPtonA(AF_INET, host.c_str(), &address) != 1) return false;
  socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket_ == INVALID_SOCKET) return false;
  u_long nonBlocking = 1;
  BOOL noDelay = TRUE;
  if (ioctlsocket(socket_, FIONBIO, &nonBlocking) != 0) return false;
  // Control frames are small and answered at once; no reason to hold them.
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port));
  target.sin_addr = address;
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (stop.load()) return false;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    const Ready ready = Wait(true, static_cast<int>(std::min<ULONGLONG>(deadline - now, kStopSliceMs)));
    if (ready.failed) return false;
    if (ready.writable) break;
  }
  int error = 0;
  int length = sizeof error;
  return getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0;
}

LinkSocket::Ready LinkSocket::Wait(bool wantWrite, int timeoutMs) {
  Ready ready;
  if (socket_ == INVALID_SOCKET) {
    ready.failed = true;
    return ready;
  }
  timeoutMs = std::clamp(timeoutMs, 0, kStopSliceMs);
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket_, &readable);
  if (wantWrite) FD_SET(socket_, &writable);
  FD_SET(socket_, &failed);
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int count = select(0, &readable, &writable, &failed, &wait);
  if (count == SOCKET_ERROR) {
    ready.failed = true;
    return ready;
  }
  ready.readable = FD_ISSET(socket_, &readable) != 0;
  ready.writable = FD_ISSET(socket_, &writable) != 0;
  ready.failed = FD_ISSET(socket_, &failed) != 0;
  return ready;
}

int LinkSocket::Receive(std::uint8_t* buffer, std::size_t size) {
  if (socket_ == INVALID_SOCKET) return -1;
  const int received = recv(socket_, reinterpret_cast<char*>(buffer), static_cast<int>(std::min(size, kMaxCallBytes)), 0);
  if (received == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
  // A readable socket with nothing to read has been closed by the peer.
  return received == 0 ? -1 : received;
}

int LinkSocket::Send(const std::uint8_t* data, std::size_t size) {
  if (socket_ == INVALID_SOCKET) return -1;
  const int sent = send(socket_, reinterpret_cast<const char*>(data), static_cast<int>(std::min(size, kMaxCallBytes)), 0);
  if (sent == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
  return sent;
}

void LinkSocket::Close() {
  if (socket_ != INVALID_SOCKET) {
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
}

}  // namespace tessaly::devlink
