// A minimal rtnetlink client: just the link, address, route and neighbour
// requests the network builder needs. A Netlink object talks to the network
// namespace its calling thread was in when Open() ran, for its whole life.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaly::sim {

using MacAddress = std::array<std::uint8_t, 6>;

class Netlink {
 public:
  Netlink() = default;
  ~Netlink();
  Netlink(const Netlink&) = delete;
  Netlink& operator=(const Netlink&) = delete;

  bool Open(std::string& error);

  // A bridge with multicast snooping off (multicast is flooded like broadcast).
  bool CreateBridge(const std::string& name, std::string& error);
  // A veth pair: `name` here, `peerName` in the namespace `peerNsFd`.
  // `mac` (may be null) is the address of the local end.
  bool CreateVeth(const std::string& name, const MacAddress* mac, const std::string& peerName, int peerNsFd,
                  std::string& error);
  // Sets a link up, optionally enslaving it to the bridge with index `master`.
  bool SetUp(const std::string& name, int master, std::string& error);
  bool GetLink(const std::string& name, int& index, MacAddress* mac, std::string& error);
  // Addresses are host order.
  bool AddAddress(int ifindex, std::uint32_t ip, int prefixLength, std::string& error);
  bool DeleteAddress(int ifindex, std::uint32_t ip, int prefixLength, std::string& error);
  // A default route straight out of `ifindex` with no gateway: every
  // destination is taken as on-link, so a device answers any sender on its
  // cable whatever subnet either side believes it is in.
  bool AddOnLinkDefaultRoute(int ifindex, std::string& error);
  // The same, replacing whatever default route there is (after a move).
  bool ReplaceOnLinkDefaultRoute(int ifindex, std::string& error);
  // A route to dst/prefixLength straight out of `ifindex` (scope link),
  // with a metric so several interfaces can carry the same destination.
  bool AddInterfaceRoute(std::uint32_t dst, int prefixLength, int ifindex, std::uint32_t metric, std::string& error);
  bool AddPermanentNeighbour(int ifindex, std::uint32_t ip, const MacAddress& mac, std::string& error);

 private:
  class Message;
  bool OnLinkDefaultRoute(int ifindex, std::uint16_t flags, std::string& error);
  bool Transact(Message& msg, std::string& error, std::vector<std::uint8_t>* reply = nullptr);

  int fd_ = -1;
  std::uint32_t seq_ = 0;
};

}  // namespace tessaly::sim
