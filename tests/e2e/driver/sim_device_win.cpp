// Direct exchanges with a simulated device: the cue datagram and the state page.
#include "tests/e2e/driver/sim_device_win.h"

#include <winsock2.h>

namespace tessaly::e2e {

namespace {

constexpr unsigned short kDiscoveryPort = 6789;
constexpr DWORD kPageTimeoutMs = 5000;

// Winsock for the length of one exchange.
class WinsockSession {
 public:
  // Each exchange starts and ends Winsock on its own; WSAStartup is counted, so this also works
  // beside other users in the same process.
  WinsockSession() {
    WSADATA data;
    m_ok = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockSession() {
    if (m_ok) ::WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  bool ok() const { return m_ok; }

 private:
  bool m_ok = false;
};

sockaddr_in Endpoint(const std::wstring& ip, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = ::htons(static_cast<unsigned short>(port));
  // The IP text is narrowed one character at a time, so `ip` must be a plain dotted ASCII address;
  // inet_addr gives INADDR_NONE for text it cannot parse.
  address.sin_addr.s_addr = ::inet_addr(std::string(ip.begin(), ip.end()).c_str());
  return address;
}

}  // namespace

bool CueDevice(const std::wstring& ip) {
  WinsockSession winsock;
  if (!winsock.ok()) return false;
  SOCKET sock = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (sock == INVALID_SOCKET) return false;
  const sockaddr_in target = Endpoint(ip, kDiscoveryPort);
  // Exactly the three bytes of "cue" are sent, without the terminating null; success means all
  // three were handed to the socket, not that the device received them.
  const bool sent = ::sendto(sock, "cue", 3, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 3;
  ::closesocket(sock);
  return sent;
}

std::string DeviceStatePage(const std::wstring& ip, int port) {
  WinsockSession winsock;
  if (!winsock.ok()) return {};
  SOCKET sock = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (sock == INVALID_SOCKET) return {};
  // SO_RCVTIMEO limits each recv to this many milliseconds, so a device that connects but never
  // answers ends the loop instead of blocking the test.
  const DWORD timeout = kPageTimeoutMs;
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  const sockaddr_in target = Endpoint(ip, port);
  std::string answer;
  // HTTP/1.0 makes the server close the connection after one answer, and that close is what ends
  // the read loop.
  const std::string request = "GET / HTTP/1.0\r\n\r\n";
  if (::connect(sock, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
      ::send(sock, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
    char buffer[2048];
    // Reads until the peer closes (0) or an error or timeout occurs (-1); the result keeps the
    // status line and headers ahead of the page body.
    for (int n; (n = ::recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::closesocket(sock);
  return answer;
}

std::string StateValue(const std::string& page, const std::string& heading) {
  // The markup must match exactly: for heading "DNS" the text sought is "<tr><th>DNS</th><td>",
  // and the value runs up to the next "</td>".
  const std::string row = "<tr><th>" + heading + "</th><td>";
  const std::size_t at = page.find(row);
  if (at == std::string::npos) return {};
  const std::size_t start = at + row.size();
  const std::size_t end = page.find("</td>", start);
  return end == std::string::npos ? std::string() : page.substr(start, end - start);
}

}  // namespace tessaly::e2e
