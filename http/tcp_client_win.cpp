// The TCP socket record: bounded connect, send and receive, for the raw
// firmware stream and for the HTTP exchanges of the portable client core.
#include "http/tcp_client_win.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <cstring>


namespace {

// Splits milliseconds into seconds and microseconds for select(): 1500 ms gives 1 s and 500000 µs.
timeval TimevalOf(int milliseconds) {
  timeval wait{};
  wait.tv_sec = milliseconds / 1000;
  wait.tv_usec = (milliseconds % 1000) * 1000;
  return wait;
}

}  // namespace

// Overwrites `socket`, so both Open overloads call Close before reaching here.
bool CTcpClient::CreateSocket(int family) {
  socket = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
  return socket != INVALID_SOCKET;
}

// Winsock takes these options as DWORD milliseconds. Both must succeed, or the caller closes the
// socket.
bool CTcpClient::ApplyTimeouts() {
  const DWORD sendMs = static_cast<DWORD>(sendTimeoutMs);
  const DWORD receiveMs = static_cast<DWORD>(receiveTimeoutMs);
  return ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendMs), sizeof sendMs) == 0 &&
         ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveMs), sizeof receiveMs) == 0;
}

// A zero deadline is skipped. A negative `timeoutMs` counts as 0. For example, 5000 ms with
// m_deadline 3000 ms away and deadlineTick 0 gives 3000.
int CTcpClient::WithinDeadlines(int timeoutMs) const {
  const unsigned long long now = ::GetTickCount64();
  unsigned long long left = static_cast<unsigned long long>(std::max(timeoutMs, 0));
  for (unsigned long long deadline : {m_deadline, deadlineTick}) {
    if (deadline == 0) continue;
    if (now >= deadline) return -1;
    left = std::min(left, deadline - now);
  }
  return static_cast<int>(left);
}

// Without a cancel check, one select covers the whole wait. With one, the wait runs in slices of
// at most kTcpCancelCheckMs, asking the check before each slice. A 120 ms wait becomes 50, 50 and
// 20 ms.
int CTcpClient::SelectWithin(bool forWrite, int timeoutMs, bool* failed) {
  timeoutMs = WithinDeadlines(timeoutMs);
  if (timeoutMs < 0) return 0;
  const unsigned long long deadline = ::GetTickCount64() + static_cast<unsigned long long>(timeoutMs);
  for (;;) {
    int sliceMs = timeoutMs;
    if (cancelled) {
      if (cancelled()) return 0;
      const unsigned long long now = ::GetTickCount64();
      // Each slice is the smaller of what is left before `deadline` and kTcpCancelCheckMs.
      sliceMs = static_cast<int>(std::min<unsigned long long>(now < deadline ? deadline - now : 0, kTcpCancelCheckMs));
    }
    fd_set ready;
    fd_set errors;
    FD_ZERO(&ready);
    FD_ZERO(&errors);
    FD_SET(socket, &ready);
    FD_SET(socket, &errors);
    timeval wait = TimevalOf(sliceMs);
    const int result =
        forWrite ? ::select(0, nullptr, &ready, &errors, &wait) : ::select(0, &ready, nullptr, nullptr, &wait);
    if (result != 0) {
      // Ready for writing counts as failed when the socket is in the error set or missing from the
      // write set.
      if (result > 0 && failed != nullptr) *failed = FD_ISSET(socket, &errors) || !FD_ISSET(socket, &ready);
      return result;
    }
    // Only a cancellable wait loops, until its deadline passes.
    if (!cancelled || ::GetTickCount64() >= deadline) return 0;
  }
}

// A socket reported in the error set counts as not writable, even though select returned ready.
bool CTcpClient::WaitWritable(int timeoutMs) {
  bool failed = false;
  return socket != INVALID_SOCKET && SelectWithin(true, timeoutMs, &failed) > 0 && !failed;
}

bool CTcpClient::WaitReadable(int timeoutMs) {
  return socket != INVALID_SOCKET && SelectWithin(false, timeoutMs, nullptr) > 0;
}

// The connect runs non-blocking so it can be bounded. Its immediate WSAEWOULDBLOCK is the expected
// start. SO_ERROR then confirms the outcome.
bool CTcpClient::ConnectWithin(const sockaddr* address, int length, int timeoutMs) {
  if (socket == INVALID_SOCKET) return false;
  nonBlocking = 1;
  if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) return false;
  if (::connect(socket, address, length) == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK) return false;
  // Winsock reports a refused connect in the exception set, not the write
  // set: watching both ends a refusal at once instead of at the time-out.
  bool failed = false;
  if (SelectWithin(true, timeoutMs, &failed) <= 0 || failed) return false;
  int error = 0;
  int errorLength = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &errorLength) != 0 || error != 0) {
    return false;
  }
  // Blocking mode again, so that send and recv are bounded by the socket's own time-outs.
  nonBlocking = 0;
  return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

// Every raw Open resets all three time-outs, dropping any values from an HTTP Open.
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

// With a cancel check, the receive waits for readiness first, so an owner can end it. That failure
// is reported as WSAETIMEDOUT. Without a check, recv blocks up to SO_RCVTIMEO.
bool CTcpClient::Receive(char* buffer, int& count) {
  if (cancelled && !WaitReadable(receiveTimeoutMs)) {
    count = SOCKET_ERROR;
    ::WSASetLastError(WSAETIMEDOUT);
    return false;
  }
  count = ::recv(socket, buffer, kTcpReceiveBytes, 0);
  return count >= 0;
}

bool CTcpClient::Open(const std::string& host, int port, int ioTimeoutMs) {
  Close();
  // Cancel is checked before name resolution, so a cancelled owner does no lookup.
  if (port < 1 || port > 65535 || (cancelled && cancelled())) return false;
  connectTimeoutMs = httpConnectTimeoutMs;
  sendTimeoutMs = receiveTimeoutMs = ioTimeoutMs;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  sockaddr_in peer{};
  // Copies no more than a sockaddr_in of the first address. Family and port are set afterwards.
  std::memcpy(&peer, found->ai_addr, std::min<std::size_t>(sizeof peer, found->ai_addrlen));
  ::freeaddrinfo(found);
  peer.sin_family = AF_INET;
  peer.sin_port = ::htons(static_cast<u_short>(port));

  if (!CreateSocket(AF_INET) ||
      !ConnectWithin(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, connectTimeoutMs) || !ApplyTimeouts()) {
    Close();
    return false;
  }
  // The deadline starts once the connection stands. With ioTimeoutMs 1000 it is now + 2 × 1000 +
  // 2000 = now + 4000 ms.
  m_deadline = ::GetTickCount64() + static_cast<unsigned long long>(kHttpDeadlineTimeouts) * ioTimeoutMs +
               kHttpDeadlineSlackMs;
  return true;
}

bool CTcpClient::Send(const char* data, std::size_t size) {
  if (socket == INVALID_SOCKET || size > static_cast<std::size_t>(INT_MAX)) return false;
  // True only when one send call takes every byte.
  return ::send(socket, data, static_cast<int>(size), 0) == static_cast<int>(size);
}

std::size_t CTcpClient::Receive(char* buffer, std::size_t size) {
  if (socket == INVALID_SOCKET || size == 0) return 0;
  // Returns 0 for a time-out, a cancel, an error or the peer's close alike.
  if (SelectWithin(false, receiveTimeoutMs, nullptr) <= 0) return 0;
  const int received = ::recv(socket, buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
  return received > 0 ? static_cast<std::size_t>(received) : 0;
}

void CTcpClient::Close() {
  if (socket != INVALID_SOCKET) {
    ::closesocket(socket);
    socket = INVALID_SOCKET;
  }
  // Only the per-exchange deadline is cleared. deadlineTick outlives Close.
  m_deadline = 0;
}
