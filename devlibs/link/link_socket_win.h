// The TCP connection of a device link session: a non-blocking IPv4 socket
// whose readiness is waited for together with a wake-up event, so that the
// session's owner can hand it work or stop it at any moment without the
// session polling.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessaly::devlink {

class LinkSocket {
 public:
  LinkSocket();
  ~LinkSocket();
  LinkSocket(const LinkSocket&) = delete;
  LinkSocket& operator=(const LinkSocket&) = delete;

  // Connects to a dotted IPv4 address (no name is looked up: a lookup could
  // block beyond every time limit) within `timeoutMs`; false on failure or
  // time-out, or when `wake` is signalled meanwhile.
  bool Connect(const std::string& host, int port, std::uint32_t timeoutMs, HANDLE wake);

  struct Ready {
    bool readable = false;  // data or the peer's close wait to be received
    bool writable = false;
    bool failed = false;
    bool woken = false;     // `wake` was signalled
  };
  // Waits up to `timeoutMs` for the socket to become readable, or writable
  // when `wantWrite`, or for `wake`.
  Ready Wait(bool wantWrite, std::uint32_t timeoutMs, HANDLE wake);

  // Bytes received (0: none now; -1: the peer closed or an error).
  int Receive(std::uint8_t* buffer, std::size_t size);
  // Bytes sent (0: none now, Wait for writable; -1: an error).
  int Send(const std::uint8_t* data, std::size_t size);
  void Close();

 private:
  SOCKET socket_ = INVALID_SOCKET;
  WSAEVENT event_ = WSA_INVALID_EVENT;  // the socket's network events
  bool writable_ = false;               // no send has been refused since the last FD_WRITE
  bool readable_ = false;               // FD_READ seen and not yet received
  bool peerClosed_ = false;             // FD_CLOSE seen: readable until recv says so
};

}  // namespace tessaly::devlink
