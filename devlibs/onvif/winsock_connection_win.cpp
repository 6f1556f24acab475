// Non-blocking TCP with sliced waits, so a cancel is honoured within
// kCancelSliceMs whatever the device does.
#include "devlibs/onvif/winsock_connection_win.h"

#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>

namespace tessaly::onvif {

namespace {

// Takes a dotted IPv4 literal as is; anything else is looked up with getaddrinfo restricted to
// IPv4, and only the first address it returns is used.
bool ResolveIpv4(const std::string& host, in_addr& address) {
  if (InetPtonA(AF_INET, host.c_str(), &address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return false;
  address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return true;
}

}  // namespace

// True once the socket is ready to read (or write), false on cancel, on passing the connection's
// overall deadline (a deadline of 0 means none), on this call's own time-out, or on a select
// error. The wait is cut into slices so the cancel flag is looked at between them.
bool WinsockConnection::WaitReady(bool write, int timeoutMs) {
  const std::uint64_t start = GetTickCount64();
  for (;;) {
    if (cancel_.load()) return false;
    const std::uint64_t now = GetTickCount64();
    if (deadlineTick_ != 0 && now >= deadlineTick_) return false;
    const std::uint64_t spent = now - start;
    if (spent >= static_cast<std::uint64_t>(timeoutMs)) return false;
    // The last slice is shortened to the time left, so the wait ends at timeoutMs rather than up
    // to a slice later.
    const int slice = static_cast<int>(std::min<std::uint64_t>(kCancelSliceMs, timeoutMs - spent));
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket_, &ready);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(socket_, &failed);
    // A 1500 ms slice becomes {1, 500000}: whole seconds and the remaining microseconds.
    timeval wait{slice / 1000, (slice % 1000) * 1000};
    // Winsock ignores select's first argument. A failed non-blocking connect shows up in the
    // exception set, which is why it is watched on every wait.
    const int count = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &wait);
    if (count == SOCKET_ERROR || FD_ISSET(socket_, &failed)) return false;
    if (count > 0) return true;
  }
}

// Stores ioTimeoutMs for later Send and Receive calls, then connects without blocking. If the
// connect does not finish at once, it waits for the socket to become writable within
// connectTimeoutMs_, and SO_ERROR then tells whether it succeeded.
bool WinsockConnection::Open(const std::string& host, int port, int ioTimeoutMs) {
  Close();
  ioTimeoutMs_ = ioTimeoutMs;
  in_addr address{};
  if (port < 1 || port > 65535 || cancel_.load() || !ResolveIpv4(host, address)) return false;
  socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket_ == INVALID_SOCKET) return false;
  u_long nonBlocking = 1;
  if (ioctlsocket(socket_, FIONBIO, &nonBlocking) != 0) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port));
  target.sin_addr = address;
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK || !WaitReady(true, connectTimeoutMs_)) return false;
  int error = 0;
  int length = sizeof error;
  return getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0;
}

bool WinsockConnection::Send(const char* data, std::size_t size) {
  if (socket_ == INVALID_SOCKET) return false;
  while (size > 0) {
    if (!WaitReady(true, ioTimeoutMs_)) return false;
    // Each chunk is at most 64 KiB, so the int cast cannot overflow, and each chunk gets a fresh
    // ioTimeoutMs_ wait.
    const int sent = send(socket_, data, static_cast<int>(std::min<std::size_t>(size, 64 * 1024)), 0);
    if (sent == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return false;
    }
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Returns as soon as any bytes arrive. Zero stands alike for a time-out, a cancel, a closed peer
// and an error.
std::size_t WinsockConnection::Receive(char* buffer, std::size_t size) {
  if (socket_ == INVALID_SOCKET || size == 0) return 0;
  for (;;) {
    if (!WaitReady(false, ioTimeoutMs_)) return 0;
    const int received = recv(socket_, buffer, static_cast<int>(std::min<std::size_t>(size, 64 * 1024)), 0);
    if (received == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
    return received > 0 ? static_cast<std::size_t>(received) : 0;
  }
}

void WinsockConnection::Close() {
  if (socket_ != INVALID_SOCKET) {
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
}

}  // namespace tessaly::onvif
