// CTcpClient: a TCP socket with bounded connect, send and receive time-outs,
// the one socket of every TCP exchange on the Windows side. The raw firmware
// stream drives it by address (Open, Connect, Receive, Close); the
// program's HTTP client and the ONVIF library's SOAP calls drive it as an
// HttpConnection, with a deadline per exchange so that a peer dripping
// bytes cannot hold the caller's thread, and optionally an owner's cancel
// check and an owner's deadline over everything it does.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <functional>
#include <string>

#include "http/http_exchange.h"
#include "http/http_limits.h"

// Time-outs Open(family) gives a raw-stream socket, in milliseconds.
constexpr int kTcpDefaultTimeoutMs = 20000;
// Largest read of Receive(buffer, count) on the raw stream.
constexpr int kTcpReceiveBytes = 1024;
// An HTTP response must be complete within this many send/receive time-outs
// plus the slack, counted from the moment the connection stands, however the
// peer paces its bytes. A well-behaved peer needs at most one time-out (a
// peer that keeps the connection open) plus its transfer time.
constexpr int kHttpDeadlineTimeouts = 2;
constexpr int kHttpDeadlineSlackMs = 2000;
// How often a socket with a cancel check asks it during a wait.
constexpr int kTcpCancelCheckMs = 50;

class CTcpClient : public tessaly::HttpConnection {
 public:
  CTcpClient() = default;
  ~CTcpClient() override { Close(); }
  CTcpClient(const CTcpClient&) = delete;
  CTcpClient& operator=(const CTcpClient&) = delete;

  // Raw stream. Creates a TCP stream socket of `family` with send and receive
  // time-outs of kTcpDefaultTimeoutMs (also the connect wait). 1 on success;
  // 0 with no socket left open on failure.
  int Open(int family);
  // Connects without blocking, waits at most connectTimeoutMs for the
  // outcome, then switches back to blocking. 1 when connected, 0 otherwise.
  // Never closes the socket; the owner does.
  int Connect(const sockaddr* address, int length);
  // One receive of up to kTcpReceiveBytes into `buffer` (which must hold
  // that many). `count` gets the receive result; true when it is 0 or more
  // (0: the peer closed the connection).
  bool Receive(char* buffer, int& count);
  // Wait at most `timeoutMs` for the socket to take a send or to have bytes
  // (or the peer's close) to receive; false on time-out, error or cancel.
  bool WaitWritable(int timeoutMs);
  bool WaitReadable(int timeoutMs);

  // HttpConnection: resolves `host` to its first IPv4 address, connects
  // within httpConnectTimeoutMs and gives the socket send and receive
  // time-outs of `ioTimeoutMs`. False for a port outside 1 to 65535 or
  // once cancelled.
  bool Open(const std::string& host, int port, int ioTimeoutMs) override;
  bool Send(const char* data, std::size_t size) override;
  // Waits at most the receive time-out, and never past the deadline.
  std::size_t Receive(char* buffer, std::size_t size) override;
  void Close() override;

  SOCKET socket = INVALID_SOCKET;
  int connectTimeoutMs = kTcpDefaultTimeoutMs;
  int sendTimeoutMs = kTcpDefaultTimeoutMs;
  int receiveTimeoutMs = kTcpDefaultTimeoutMs;
  u_long nonBlocking = 0;  // scratch value for the non-blocking switch
  // The connect wait of an HTTP Open (kConnectTimeoutMs, 4 s, for the
  // program's client).
  int httpConnectTimeoutMs = tessaly::kConnectTimeoutMs;
  // When set, every wait of this socket (the connect, the HTTP receives,
  // and the raw stream's receives, which then wait for readiness first)
  // also ends, as a time-out, once it returns true. Lets an owner that is
  // being closed end a blocked exchange within kTcpCancelCheckMs.
  std::function<bool()> cancelled;
  // When not 0, a GetTickCount64 value after which every wait of this
  // socket ends as a time-out, across any number of Opens.
  unsigned long long deadlineTick = 0;

 private:
  bool CreateSocket(int family);
  bool ApplyTimeouts();
  bool ConnectWithin(const sockaddr* address, int length, int timeoutMs);
  // select() on this socket alone for reading, or for writing and errors:
  // > 0 ready (`failed` set when it is in the error set), 0 on time-out or
  // cancel, < 0 on error. Waits in slices while a cancel check is set.
  int SelectWithin(bool forWrite, int timeoutMs, bool* failed);

  // `timeoutMs` cut to what is left before the deadlines; -1 once one has
  // passed.
  int WithinDeadlines(int timeoutMs) const;

  // Tick count after which an HTTP exchange reads nothing more; 0 for the
  // raw stream, which has no deadline.
  unsigned long long m_deadline = 0;
};
