// The TCP connection of a device link session: a non-blocking IPv4 socket
// with a bounded connect, and a wait for readiness in short slices so that
// the session's owner can stop it at any moment.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tessaly::devlink {

// Longest single wait between two looks at the stop flag.
constexpr int kStopSliceMs = 50;

class LinkSocket {
 public:
  LinkSocket() = default;
  ~LinkSocket() { Close(); }
  LinkSocket(const LinkSocket&) = delete;
  LinkSocket& operator=(const LinkSocket&) = delete;

  // Connects to a dotted IPv4 address (no name is looked up: a lookup could
  // block beyond every time limit) within `timeoutMs`; false on failure,
  // time-out or stop.
  bool Connect(const std::string& host, int port, std::uint32_t timeoutMs, const std::atomic<bool>& stop);

  struct Ready {
    bool readable = false;
    bool writable = false;
    bool failed = false;
  };
  // Waits up to `timeoutMs` (at most kStopSliceMs) for the socket to become
  // readable, or writable when `wantWrite`.
  Ready Wait(bool wantWrite, int timeoutMs);

  // Bytes received (0: none now; -1: the peer closed or an error).
  int Receive(std::uint8_t* buffer, std::size_t size);
  // Bytes sent (0: none now; -1: an error).
  int Send(const std::uint8_t* data, std::size_t size);
  void Close();

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace tessaly::devlink
