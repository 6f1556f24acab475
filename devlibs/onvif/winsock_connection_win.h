// The HttpConnection the ONVIF library's SOAP calls run on: an IPv4 TCP
// connection with a bounded connect and bounded sends and receives, that
// also gives up within a moment when its owner is cancelled (a search that
// ends, a session that logs out) or its overall deadline has passed.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>

#include "http/http_exchange.h"

namespace tessaly::onvif {

// Longest single wait between two looks at the cancel flag.
constexpr int kCancelSliceMs = 50;

class WinsockConnection : public HttpConnection {
 public:
  // `connectTimeoutMs` bounds each connect; `deadlineTick` (GetTickCount64
  // value, 0 for none) bounds everything this connection does.
  WinsockConnection(const std::atomic<bool>& cancel, int connectTimeoutMs, std::uint64_t deadlineTick = 0)
      : cancel_(cancel), connectTimeoutMs_(connectTimeoutMs), deadlineTick_(deadlineTick) {}
  ~WinsockConnection() override { Close(); }
  WinsockConnection(const WinsockConnection&) = delete;
  WinsockConnection& operator=(const WinsockConnection&) = delete;

  bool Open(const std::string& host, int port, int ioTimeoutMs) override;
  bool Send(const char* data, std::size_t size) override;
  std::size_t Receive(char* buffer, std::size_t size) override;
  void Close() override;

 private:
  // Waits until the socket is readable (or writable), in slices; false on
  // time-out, cancel, deadline or error.
  bool WaitReady(bool write, int timeoutMs);

  const std::atomic<bool>& cancel_;
  int connectTimeoutMs_;
  std::uint64_t deadlineTick_;
  int ioTimeoutMs_ = 0;
  SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace tessaly::onvif
