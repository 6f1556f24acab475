// InterfaceSockets: one broadcast-capable UDP socket per local IPv4 address
// (as the host-name lookup reports them), kept in a list that each refresh
// brings up to date, with the lock that guards it. The search sends and
// receives on two such lists; the modify broadcasts on the search's first
// and opens a list of its own for its exchange.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "discovery/udp_socket_win.h"
#include "framework/sync.h"

// One entry: the socket and the local address it is bound to, in host
// order (first octet most significant). An entry whose socket is closed is
// dead: a receive error retired it, and the next refresh removes it.
struct InterfaceSocket {
  UdpSocket sock;
  std::uint32_t address = 0;
};

class InterfaceSockets {
 public:
  InterfaceSockets() { m_lock.Create(); }
  InterfaceSockets(const InterfaceSockets&) = delete;
  InterfaceSockets& operator=(const InterfaceSockets&) = delete;

  // Brings the list up to date: removes dead entries, and opens a socket
  // (UdpSocket::OpenBroadcast) for every address of the host name that has
  // no live entry yet, appending it at the end. Sockets of addresses that
  // are no longer the computer's stay. When the host name or its addresses
  // cannot be had, the list stays as it was.
  void RefreshSockets();

  // Sends `datagram` from every live entry, in list order, to
  // `address`:`port` (host order), holding the lock throughout. `prepare`,
  // when given, first rewrites the datagram for the sending entry's local
  // address. Returns how many datagrams went out whole.
  using Prepare = std::function<void(std::vector<std::uint8_t>& datagram, std::uint32_t localAddress)>;
  int Broadcast(std::vector<std::uint8_t>& datagram, std::uint32_t address, std::uint16_t port,
                const Prepare& prepare = nullptr);

  // The live sockets, in list order, for a readiness wait.
  std::vector<SOCKET> LiveSockets();
  // Holding the lock, calls `receive` for every live entry whose socket is
  // in `ready`, in list order, until `readyCount` entries were served.
  // `receive` may close the entry's socket, which makes it dead.
  void ForEachReady(const fd_set& ready, int readyCount, const std::function<void(InterfaceSocket&)>& receive);

  // Closes every socket; the entries are dead until the next refresh.
  void CloseAll();
  // Moves every live socket out, leaving the list empty.
  std::vector<UdpSocket> TakeSockets();

  // What the list holds, for tests and traces.
  struct EntryState {
    std::uint32_t address;
    std::uint16_t port;  // 0 for a dead entry
    bool live;
  };
  std::vector<EntryState> Entries();

 private:
  // True when a live entry is bound to `address`; removes the dead entries
  // it walks past.
  bool HasSocketFor(std::uint32_t address);

  CriticalSection m_lock;
  std::list<InterfaceSocket> m_entries;
};
