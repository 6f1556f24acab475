// Interface sockets: one broadcast-capable UDP socket per local IPv4 address
// (as the host-name lookup reports them), kept in a list that each refresh
// brings up to date. Dead entries are removed and replaced on the next refresh.
#include <winsock2.h>

#include <mswsock.h>

#include <cstring>

#include "app/orvik_dlg_win.h"

namespace {
constexpr int kHostNameBufferSize = 512;
// Receive buffer of every interface socket. A search can bring back a
// thousand replies within a few milliseconds; the system's default buffer
// holds a couple of hundred of them, and the rest were lost. (Linux, and so
// Wine, caps the size at twice net.core.rmem_max.)
constexpr int kReceiveBufferBytes = 1024 * 1024;
}

void TurnOffConnectionResets(SOCKET sock) {
  BOOL reportResets = FALSE;
  DWORD returned = 0;
  ::WSAIoctl(sock, SIO_UDP_CONNRESET, &reportResets, sizeof reportResets, nullptr, 0, &returned, nullptr, nullptr);
}

bool COrvikDlg::HasSocketFor(std::list<InterfaceSocket>& list, std::uint32_t address) {
  for (auto it = list.begin(); it != list.end();) {
    if (it->sock == INVALID_SOCKET) {
      it = list.erase(it);
      continue;
    }
    sockaddr_in bound{};
    int length = sizeof bound;
    if (::getsockname(it->sock, reinterpret_cast<sockaddr*>(&bound), &length) == 0 &&
        ::ntohl(bound.sin_addr.s_addr) == address) {
      return true;
    }
    ++it;
  }
  return false;
}

void COrvikDlg::RefreshSockets(std::list<InterfaceSocket>& list) {
  ScopedLock lock(m_csSockets);
  char hostName[kHostNameBufferSize] = {};
  if (::gethostname(hostName, kHostNameBufferSize) != 0) return;
  hostent* host = ::gethostbyname(hostName);
  if (host == nullptr || host->h_addrtype != AF_INET) return;
  for (char** entry = host->h_addr_list; *entry != nullptr; ++entry) {
    in_addr networkOrder{};
    std::memcpy(&networkOrder, *entry, sizeof networkOrder);
    std::uint32_t value = ::ntohl(networkOrder.s_addr);
    if (HasSocketFor(list, value)) continue;
    SOCKET sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (sock == INVALID_SOCKET) continue;
    int allowBroadcast = 1;
    if (::setsockopt(sock, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&allowBroadcast),
                     sizeof allowBroadcast) != 0) {
      ::closesocket(sock);
      continue;
    }
    TurnOffConnectionResets(sock);
    // A failure leaves the default buffer: the socket still works.
    int receiveBuffer = kReceiveBufferBytes;
    ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = networkOrder;
    local.sin_port = 0;
    if (::bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      ::closesocket(sock);
      continue;
    }
    list.push_back(InterfaceSocket{sock, value});
  }
}
