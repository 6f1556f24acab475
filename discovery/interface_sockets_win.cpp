// The interface socket list: refresh from the host name's addresses, sends
// on every live entry, and the receivers' walk over the ready ones.
#include "discovery/interface_sockets_win.h"

#include <cstring>

namespace {
constexpr int kHostNameBufferSize = 512;
}

// Relies on the caller holding m_lock, as RefreshSockets does. A match is decided by the address
// the system reports for the socket, not by the stored `address`. The walk stops at the first
// match, so dead entries after that match stay until a later call reaches them.
bool InterfaceSockets::HasSocketFor(std::uint32_t address) {
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (!it->sock.IsOpen()) {
      it = m_entries.erase(it);
      continue;
    }
    // An address the system cannot tell counts as a mismatch.
    std::uint32_t bound = 0;
    if (it->sock.BoundAddress(bound) && bound == address) return true;
    ++it;
  }
  return false;
}

void InterfaceSockets::RefreshSockets() {
  ScopedLock lock(m_lock);
  char hostName[kHostNameBufferSize] = {};
  // If the host name cannot be had, the list is left untouched: no entries are added or pruned.
  if (::gethostname(hostName, kHostNameBufferSize) != 0) return;
  hostent* host = ::gethostbyname(hostName);
  // Only an IPv4 address list is used. Each h_addr_list entry is four bytes in network order,
  // copied with memcpy because it may not be aligned for in_addr.
  if (host == nullptr || host->h_addrtype != AF_INET) return;
  for (char** entry = host->h_addr_list; *entry != nullptr; ++entry) {
    in_addr networkOrder{};
    std::memcpy(&networkOrder, *entry, sizeof networkOrder);
    const std::uint32_t address = ::ntohl(networkOrder.s_addr);
    if (HasSocketFor(address)) continue;
    InterfaceSocket fresh;
    // An address whose socket cannot be opened is skipped; the next refresh tries it again.
    if (!fresh.sock.OpenBroadcast(address)) continue;
    fresh.address = address;
    m_entries.push_back(std::move(fresh));
  }
}

int InterfaceSockets::Broadcast(std::vector<std::uint8_t>& datagram, std::uint32_t address, std::uint16_t port,
                                const Prepare& prepare) {
  int whole = 0;
  ScopedLock lock(m_lock);
  for (InterfaceSocket& entry : m_entries) {
    if (!entry.sock.IsOpen()) continue;
    // `prepare` rewrites the caller's datagram in place, so after the loop it holds the rewrite
    // for the last live entry.
    if (prepare) prepare(datagram, entry.address);
    // Only a send of the full size counts. With three live entries and one failed or short send,
    // the result is 2.
    if (entry.sock.SendTo(datagram, address, port) == static_cast<int>(datagram.size())) ++whole;
  }
  return whole;
}

std::vector<SOCKET> InterfaceSockets::LiveSockets() {
  std::vector<SOCKET> live;
  ScopedLock lock(m_lock);
  for (const InterfaceSocket& entry : m_entries) {
    if (entry.sock.IsOpen()) live.push_back(entry.sock.handle());
  }
  return live;
}

void InterfaceSockets::ForEachReady(const fd_set& ready, int readyCount,
                                    const std::function<void(InterfaceSocket&)>& receive) {
  ScopedLock lock(m_lock);
  for (InterfaceSocket& entry : m_entries) {
    // `readyCount` is the number of ready sockets, so the walk stops once that many entries have
    // been served.
    if (readyCount <= 0) break;
    // The const_cast is there because FD_ISSET takes a non-const fd_set pointer; `ready` is only
    // read.
    if (!entry.sock.IsOpen() || !FD_ISSET(entry.sock.handle(), const_cast<fd_set*>(&ready))) continue;
    --readyCount;
    receive(entry);
  }
}

void InterfaceSockets::CloseAll() {
  ScopedLock lock(m_lock);
  for (InterfaceSocket& entry : m_entries) entry.sock.Close();
}

std::vector<UdpSocket> InterfaceSockets::TakeSockets() {
  std::vector<UdpSocket> taken;
  ScopedLock lock(m_lock);
  for (InterfaceSocket& entry : m_entries) {
    // Dead entries are dropped rather than returned, and clear() then empties the list either way.
    if (entry.sock.IsOpen()) taken.push_back(std::move(entry.sock));
  }
  m_entries.clear();
  return taken;
}

std::vector<InterfaceSockets::EntryState> InterfaceSockets::Entries() {
  std::vector<EntryState> entries;
  ScopedLock lock(m_lock);
  for (const InterfaceSocket& entry : m_entries) {
    sockaddr_in bound{};
    int length = sizeof bound;
    const bool live = entry.sock.IsOpen();
    // The getsockname result is not checked: if it fails, `bound` stays zeroed and the port reads
    // as 0.
    if (live) ::getsockname(entry.sock.handle(), reinterpret_cast<sockaddr*>(&bound), &length);
    entries.push_back({entry.address, live ? ::ntohs(bound.sin_port) : std::uint16_t{0}, live});
  }
  return entries;
}
