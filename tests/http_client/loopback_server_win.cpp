// The loopback test servers: select-driven loops that look at their stop
// flag every 50 ms, so a test that ends early never waits long for them.
#include "loopback_server_win.h"

#include <windows.h>

namespace loopback {

namespace {

// Every select waits at most 50 ms, so each loop checks its stop flag at least that often.
constexpr long kPollMicroseconds = 50000;
// Caps how many bytes of a request head are read.
constexpr std::size_t kMaxRequestHead = 64 * 1024;
// A client that never finishes its head is given at most 2000 ms.
constexpr int kRequestHeadWaitMs = 2000;
constexpr std::uint32_t kLoopback = 0x7F000001;

// Converts a host-order address and port into the network-order form that bind and sendto expect.
sockaddr_in LoopbackAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = ::htonl(address);
  a.sin_port = ::htons(port);
  return a;
}

// Binding to port 0 lets the system choose a port, and getsockname reads the chosen one back.
std::uint16_t BoundPort(SOCKET sock) {
  sockaddr_in bound{};
  int length = sizeof bound;
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &length);
  return ::ntohs(bound.sin_port);
}

// True only when data or a pending connection is waiting within the time given.
bool Readable(SOCKET sock, long microseconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(sock, &set);
  timeval wait{0, microseconds};
  return ::select(0, &set, nullptr, nullptr, &wait) > 0;
}

// Reads one byte at a time, so nothing after the empty line is consumed and the request body stays
// on the socket for the session. It stops at the empty line, at the size cap, at the time limit,
// or when recv returns anything but 1.
std::string ReadRequestHead(SOCKET client) {
  std::string head;
  const ULONGLONG until = ::GetTickCount64() + kRequestHeadWaitMs;
  char c = 0;
  while (head.size() < kMaxRequestHead && head.find("\r\n\r\n") == std::string::npos && ::GetTickCount64() < until) {
    if (!Readable(client, kPollMicroseconds)) continue;
    if (::recv(client, &c, 1, 0) != 1) break;
    head += c;
  }
  return head;
}

}  // namespace

// send may accept only part of the text, so the loop continues from the offset; any n <= 0 ends
// with false.
bool SendAll(SOCKET sock, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const int n = ::send(sock, text.data() + sent, static_cast<int>(text.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Returns when recv reports a close (0) or an error; otherwise it discards the data until the time
// limit.
void DrainUntilClosed(SOCKET sock, int limitMs) {
  const ULONGLONG until = ::GetTickCount64() + static_cast<ULONGLONG>(limitMs);
  char buffer[512];
  while (::GetTickCount64() < until) {
    if (!Readable(sock, kPollMicroseconds)) continue;
    if (::recv(sock, buffer, sizeof buffer, 0) <= 0) return;
  }
}

// The port is read before the thread starts, so port() is valid as soon as the constructor
// returns.
TcpServer::TcpServer(Session session) : m_session(std::move(session)) {
  m_listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in local = LoopbackAddress(kLoopback, 0);
  ::bind(m_listener, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  ::listen(m_listener, 8);
  m_port = BoundPort(m_listener);
  m_thread = std::thread([this] { Run(); });
}

// Setting the flag and joining before closing the listener ensures that Run never selects on a
// socket that has already been closed.
TcpServer::~TcpServer() {
  m_stop = true;
  m_thread.join();
  ::closesocket(m_listener);
}

std::vector<std::string> TcpServer::Requests() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_requests;
}

// The session runs on this thread, so connections are served one at a time. The head is recorded
// before the session runs, so Requests() shows it even while the session blocks.
void TcpServer::Run() {
  while (!m_stop) {
    if (!Readable(m_listener, kPollMicroseconds)) continue;
    SOCKET client = ::accept(m_listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    ++m_connections;
    const std::string head = ReadRequestHead(client);
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_requests.push_back(head);
    }
    m_session(client, head);
    ::closesocket(client);
  }
}

// Same pattern as TcpServer, but with a datagram socket bound to the given local address.
UdpResponder::UdpResponder(Script script, std::uint32_t address) : m_script(std::move(script)) {
  m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local = LoopbackAddress(address, 0);
  ::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  m_port = BoundPort(m_socket);
  m_thread = std::thread([this] { Run(); });
}

UdpResponder::~UdpResponder() {
  m_stop = true;
  m_thread.join();
  ::closesocket(m_socket);
}

std::vector<Datagram> UdpResponder::Received() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_received;
}

// A fresh socket bound to `from` lets a reply come from a different local address than the one
// listening; its port is chosen by the system.
void UdpResponder::Reply(const Datagram& to, const std::vector<std::uint8_t>& bytes, std::uint32_t from) {
  SOCKET sock = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local = LoopbackAddress(from, 0);
  ::bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  sockaddr_in target = LoopbackAddress(to.sender, to.senderPort);
  ::sendto(sock, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&target), sizeof target);
  ::closesocket(sock);
}

// 65536 bytes holds any UDP datagram. Sender and port are stored in host order for Reply.
void UdpResponder::Run() {
  std::vector<std::uint8_t> buffer(65536);
  while (!m_stop) {
    if (!Readable(m_socket, kPollMicroseconds)) continue;
    sockaddr_in from{};
    int fromLength = sizeof from;
    const int n = ::recvfrom(m_socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A failed recvfrom is skipped, and the loop returns to polling.
    if (n < 0) continue;
    Datagram datagram{std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n), ::ntohl(from.sin_addr.s_addr),
                      ::ntohs(from.sin_port)};
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_received.push_back(datagram);
    }
    m_script(*this, datagram);
  }
}

}  // namespace loopback
