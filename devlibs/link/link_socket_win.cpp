// Winsock with WSAEventSelect: the socket's network events and the owner's
// wake-up event are waited for together. FD_WRITE only comes after a send
// was refused, so the socket counts as writable until then.
#include "devlibs/link/link_socket_win.h"

#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>

namespace tessaly::devlink {

namespace {

// Largest single send or receive call.
constexpr std::size_t kMaxCallBytes = 1024 * 1024;
// The send buffer asked for: a package streams without pauses on a fast link.
constexpr int kSendBufferBytes = 4 * 1024 * 1024;

}  // namespace

LinkSocket::LinkSocket() : event_(WSACreateEvent()) {}

LinkSocket::~LinkSocket() {
  Close();
  if (event_ != WSA_INVALID_EVENT) WSACloseEvent(event_);
}

bool LinkSocket::Connect(const std::string& host, int port, std::uint32_t timeoutMs, HANDLE wake) {
  Close();
  in_addr address{};
  if (event_ == WSA_INVALID_EVENT || port < 1 || port > 65535 ||
      InetPtonA(AF_INET, host.c_str(), &address) != 1)
    return false;
  socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket_ == INVALID_SOCKET) return false;
  // Control frames are small and answered at once; no reason to hold them.
  BOOL noDelay = TRUE;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
  setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&kSendBufferBytes),
             sizeof kSendBufferBytes);
  // Also makes the socket non-blocking.
  if (WSAEventSelect(socket_, event_, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port));
  target.sin_addr = address;
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK)
    return false;
  HANDLE events[] = {event_, wake};
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    const DWORD result = WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(deadline - now));
    if (result != WAIT_OBJECT_0) return false;
    WSANETWORKEVENTS happened{};
    if (WSAEnumNetworkEvents(socket_, event_, &happened) != 0) return false;
    if (happened.lNetworkEvents & FD_CONNECT) {
      if (happened.iErrorCode[FD_CONNECT_BIT] != 0) return false;
      writable_ = true;
      readable_ = (happened.lNetworkEvents & FD_READ) != 0;
      peerClosed_ = (happened.lNetworkEvents & FD_CLOSE) != 0;
      return true;
    }
  }
}

LinkSocket::Ready LinkSocket::Wait(bool wantWrite, std::uint32_t timeoutMs, HANDLE wake) {
  Ready ready;
  if (socket_ == INVALID_SOCKET) {
    ready.failed = true;
    return ready;
  }
  if (!((wantWrite && writable_) || readable_ || peerClosed_)) {
    HANDLE events[] = {event_, wake};
    const DWORD result = WaitForMultipleObjects(2, events, FALSE, timeoutMs);
    if (result == WAIT_OBJECT_0 + 1) ready.woken = true;
    if (result == WAIT_FAILED) ready.failed = true;
  }
  WSANETWORKEVENTS happened{};
  if (WSAEnumNetworkEvents(socket_, event_, &happened) != 0) {
    ready.failed = true;
    return ready;
  }
  if (happened.lNetworkEvents & FD_WRITE) writable_ = true;
  if (happened.lNetworkEvents & FD_READ) readable_ = true;
  if (happened.lNetworkEvents & FD_CLOSE) peerClosed_ = true;
  ready.readable = readable_ || peerClosed_;
  ready.writable = writable_;
  return ready;
}

int LinkSocket::Receive(std::uint8_t* buffer, std::size_t size) {
  if (socket_ == INVALID_SOCKET) return -1;
  readable_ = false;
  const int received =
      recv(socket_, reinterpret_cast<char*>(buffer), static_cast<int>(std::min(size, kMaxCallBytes)), 0);
  if (received == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
  // Readable with nothing to read: the peer has closed.
  return received == 0 ? -1 : received;
}

int LinkSocket::Send(const std::uint8_t* data, std::size_t size) {
  if (socket_ == INVALID_SOCKET) return -1;
  const int sent =
      send(socket_, reinterpret_cast<const char*>(data), static_cast<int>(std::min(size, kMaxCallBytes)), 0);
  if (sent == SOCKET_ERROR) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return -1;
    writable_ = false;
    return 0;
  }
  return sent;
}

void LinkSocket::Close() {
  if (socket_ != INVALID_SOCKET) {
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  writable_ = readable_ = peerClosed_ = false;
}

}  // namespace tessaly::devlink
