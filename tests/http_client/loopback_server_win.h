// Loopback servers for the Windows tests, each on a thread of its own: a TCP
// server whose script answers each connection, and a UDP responder whose
// script answers each datagram. Both listen on 127.0.0.1 unless told
// another local address.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

// Sends all of `text`; false once the peer is gone.
bool SendAll(SOCKET sock, const std::string& text);
// Waits until the peer closes the connection (or `limitMs` passes),
// discarding what it sends.
void DrainUntilClosed(SOCKET sock, int limitMs);

class TcpServer {
 public:
  // Answers one accepted connection; `requestHead` is what the client sent up
  // to and including its empty line. The server closes the socket afterwards.
  using Session = std::function<void(SOCKET client, const std::string& requestHead)>;
  explicit TcpServer(Session session);
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  std::uint16_t port() const { return m_port; }
  std::vector<std::string> Requests();
  int Connections() const { return m_connections.load(); }

 private:
  void Run();
  Session m_session;
  SOCKET m_listener = INVALID_SOCKET;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::mutex m_lock;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};

// A datagram as the responder received it.
struct Datagram {
  std::vector<std::uint8_t> bytes;
  std::uint32_t sender = 0;  // host order
  std::uint16_t senderPort = 0;
};

class UdpResponder {
 public:
  // Called for each datagram; may answer through Reply.
  using Script = std::function<void(UdpResponder& self, const Datagram& datagram)>;
  // Listens on `address` (host order, a local address), 127.0.0.1 by default.
  explicit UdpResponder(Script script, std::uint32_t address = 0x7F000001);
  ~UdpResponder();
  UdpResponder(const UdpResponder&) = delete;
  UdpResponder& operator=(const UdpResponder&) = delete;

  std::uint16_t port() const { return m_port; }
  std::vector<Datagram> Received();
  // Sends `bytes` to the datagram's sender from a socket bound to `from`
  // (a local address, host order).
  void Reply(const Datagram& to, const std::vector<std::uint8_t>& bytes, std::uint32_t from);

 private:
  void Run();
  Script m_script;
  SOCKET m_socket = INVALID_SOCKET;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<Datagram> m_received;
  std::thread m_thread;
};

}  // namespace loopback
