// rtnetlink requests built attribute by attribute; each one is acknowledged
// before the next is sent, so an error names the request that failed.
#include "sim/netlink.h"

#include <arpa/inet.h>
#include <linux/if_link.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaly::sim {

namespace {
// Each recv in Transact reads at most this many bytes into its buffer.
constexpr std::size_t kReceiveBufferSize = 32768;
}

// A request under construction: header, family struct, attributes (with
// nesting), all aligned as netlink wants.
class Netlink::Message {
 public:
  // The header goes in first with its length and sequence still zero; Finish fills them in once
  // the body is complete. NLM_F_ACK is added to every request so the kernel always answers with an
  // NLMSG_ERROR, which is what Transact waits for.
  Message(std::uint16_t type, std::uint16_t flags) {
    nlmsghdr h{};
    h.nlmsg_type = type;
    h.nlmsg_flags = static_cast<std::uint16_t>(flags | NLM_F_REQUEST | NLM_F_ACK);
    Append(&h, sizeof h);
  }

  template <typename T>
  void Struct(const T& value) {
    // The family struct (ifinfomsg, ifaddrmsg, rtmsg or ndmsg) must come right after the header
    // and before any attribute.
    Append(&value, sizeof value);
  }

  void Attr(std::uint16_t type, const void* data, std::size_t size) {
    rtattr a{};
    a.rta_type = type;
    // rta_len counts the attribute header and payload but not the padding, which Append adds. For
    // example, "eth0" with its NUL is 5 bytes, giving rta_len 9 and 12 bytes in the buffer.
    a.rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    Append(&a, sizeof a);
    Append(data, size);
  }
  // The terminating NUL is sent as part of the payload.
  void AttrString(std::uint16_t type, const std::string& s) { Attr(type, s.c_str(), s.size() + 1); }
  void AttrU32(std::uint16_t type, std::uint32_t v) { Attr(type, &v, sizeof v); }
  void AttrU8(std::uint16_t type, std::uint8_t v) { Attr(type, &v, sizeof v); }
  void AttrIp(std::uint16_t type, std::uint32_t hostOrder) {
    // Callers pass host-order addresses, and the attribute carries them in network order.
    std::uint32_t net = htonl(hostOrder);
    Attr(type, &net, sizeof net);
  }

  // Opens a nested attribute; returns its offset for End().
  std::size_t Begin(std::uint16_t type) {
    // The length stays zero until End patches it. Begin and End calls must pair like brackets,
    // with the inner one closed first.
    std::size_t at = bytes_.size();
    rtattr a{};
    a.rta_type = type;
    Append(&a, sizeof a);
    return at;
  }
  void End(std::size_t at) {
    rtattr a{};
    // An offset is kept rather than a pointer because bytes_ can reallocate while children are
    // appended. The patched length covers the children and their padding.
    std::memcpy(&a, &bytes_[at], sizeof a);
    a.rta_len = static_cast<unsigned short>(bytes_.size() - at);
    std::memcpy(&bytes_[at], &a, sizeof a);
  }

  // Returns a reference into this message, so the message must stay alive until the send is done.
  std::vector<std::uint8_t>& Finish(std::uint32_t seq) {
    nlmsghdr h{};
    std::memcpy(&h, bytes_.data(), sizeof h);
    h.nlmsg_len = static_cast<std::uint32_t>(bytes_.size());
    h.nlmsg_seq = seq;
    std::memcpy(bytes_.data(), &h, sizeof h);
    return bytes_;
  }

 private:
  void Append(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    // Each piece is padded to NLMSG_ALIGN, 4 bytes, which keeps the header, the family struct and
    // every attribute on the boundaries netlink needs.
    bytes_.resize(NLMSG_ALIGN(bytes_.size()), 0);
  }

  std::vector<std::uint8_t> bytes_;
};

Netlink::~Netlink() {
  if (fd_ >= 0) close(fd_);
}

bool Netlink::Open(std::string& error) {
  // The socket belongs to whichever network namespace the calling thread is in now. Binding with a
  // zero port id lets the kernel choose one. If bind fails, fd_ stays open until the destructor
  // closes it.
  fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd_ < 0) {
    error = std::string("netlink socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    error = std::string("netlink bind: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool Netlink::Transact(Message& msg, std::string& error, std::vector<std::uint8_t>* reply) {
  // A fresh sequence number per request lets replies to earlier requests, and unrelated messages,
  // be skipped.
  std::uint32_t seq = ++seq_;
  std::vector<std::uint8_t>& bytes = msg.Finish(seq);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    error = std::string("netlink send: ") + std::strerror(errno);
    return false;
  }
  std::vector<std::uint8_t> buf(kReceiveBufferSize);
  // Reads until the NLMSG_ERROR carrying this sequence arrives. An error of 0 is the
  // acknowledgement; a negative errno becomes the error text. Any other message with this
  // sequence, such as GetLink's RTM_NEWLINK, is copied into reply, and the last one copied before
  // the acknowledgement is kept.
  for (;;) {
    ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::string("netlink receive: ") + std::strerror(errno);
      return false;
    }
    std::size_t len = static_cast<std::size_t>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf.data()); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
      if (h->nlmsg_seq != seq) continue;
      if (h->nlmsg_type == NLMSG_ERROR) {
        nlmsgerr err{};
        std::memcpy(&err, NLMSG_DATA(h), sizeof err);
        if (err.error != 0) {
          error = std::strerror(-err.error);
          return false;
        }
        return true;
      }
      if (reply) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(h);
        reply->assign(p, p + h->nlmsg_len);
      }
    }
  }
}

bool Netlink::CreateBridge(const std::string& name, std::string& error) {
  // NLM_F_EXCL makes creation fail with EEXIST when a link of that name already exists, rather
  // than reusing it.
  Message m(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL);
  ifinfomsg ifi{};
  m.Struct(ifi);
  m.AttrString(IFLA_IFNAME, name);
  std::size_t info = m.Begin(IFLA_LINKINFO);
  m.AttrString(IFLA_INFO_KIND, "bridge");
  std::size_t data = m.Begin(IFLA_INFO_DATA);
  // Snooping is turned off inside IFLA_INFO_DATA, which is nested in IFLA_LINKINFO; the two End
  // calls close the inner one first.
  m.AttrU8(IFLA_BR_MCAST_SNOOPING, 0);
  m.End(data);
  m.End(info);
  if (Transact(m, error)) return true;
  error = "create bridge " + name + ": " + error;
  return false;
}

bool Netlink::CreateVeth(const std::string& name, const MacAddress* mac, const std::string& peerName, int peerNsFd,
                         std::string& error) {
  Message m(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL);
  ifinfomsg ifi{};
  m.Struct(ifi);
  m.AttrString(IFLA_IFNAME, name);
  if (mac) m.Attr(IFLA_ADDRESS, mac->data(), mac->size());
  std::size_t info = m.Begin(IFLA_LINKINFO);
  m.AttrString(IFLA_INFO_KIND, "veth");
  std::size_t data = m.Begin(IFLA_INFO_DATA);
  // The peer is described by its own ifinfomsg and name inside VETH_INFO_PEER. IFLA_NET_NS_FD
  // creates that end directly in peerNsFd's namespace while the local end stays here.
  std::size_t peer = m.Begin(VETH_INFO_PEER);
  m.Struct(ifi);
  m.AttrString(IFLA_IFNAME, peerName);
  m.AttrU32(IFLA_NET_NS_FD, static_cast<std::uint32_t>(peerNsFd));
  m.End(peer);
  m.End(data);
  m.End(info);
  if (Transact(m, error)) return true;
  error = "create veth " + name + "/" + peerName + ": " + error;
  return false;
}

bool Netlink::SetUp(const std::string& name, int master, std::string& error) {
  Message m(RTM_NEWLINK, 0);
  ifinfomsg ifi{};
  ifi.ifi_flags = IFF_UP;
  // ifi_change limits the update to IFF_UP so the other flags are left alone. A master of 0 or
  // less adds no IFLA_MASTER.
  ifi.ifi_change = IFF_UP;
  m.Struct(ifi);
  m.AttrString(IFLA_IFNAME, name);
  if (master > 0) m.AttrU32(IFLA_MASTER, static_cast<std::uint32_t>(master));
  if (Transact(m, error)) return true;
  error = "set " + name + " up: " + error;
  return false;
}

bool Netlink::GetLink(const std::string& name, int& index, MacAddress* mac, std::string& error) {
  Message m(RTM_GETLINK, 0);
  ifinfomsg ifi{};
  m.Struct(ifi);
  m.AttrString(IFLA_IFNAME, name);
  std::vector<std::uint8_t> reply;
  // The link is looked up by name, with ifi_index left zero. A reply shorter than a header plus
  // ifinfomsg is reported as "no answer".
  if (!Transact(m, error, &reply) || reply.size() < NLMSG_LENGTH(sizeof(ifinfomsg))) {
    error = "find link " + name + ": " + (error.empty() ? "no answer" : error);
    return false;
  }
  auto* h = reinterpret_cast<nlmsghdr*>(reply.data());
  ifinfomsg got{};
  std::memcpy(&got, NLMSG_DATA(h), sizeof got);
  index = got.ifi_index;
  if (mac) {
    int len = static_cast<int>(IFLA_PAYLOAD(h));
    for (auto* a = IFLA_RTA(NLMSG_DATA(h)); RTA_OK(a, len); a = RTA_NEXT(a, len)) {
      // Only an IFLA_ADDRESS of exactly six bytes is copied; otherwise *mac keeps whatever it
      // held.
      if (a->rta_type == IFLA_ADDRESS && RTA_PAYLOAD(a) == mac->size()) std::memcpy(mac->data(), RTA_DATA(a), 6);
    }
  }
  return true;
}

namespace {

ifaddrmsg AddressHeader(int ifindex, int prefixLength) {
  ifaddrmsg ifa{};
  ifa.ifa_family = AF_INET;
  ifa.ifa_prefixlen = static_cast<unsigned char>(prefixLength);
  ifa.ifa_scope = RT_SCOPE_UNIVERSE;
  ifa.ifa_index = static_cast<unsigned>(ifindex);
  return ifa;
}

}  // namespace

bool Netlink::AddAddress(int ifindex, std::uint32_t ip, int prefixLength, std::string& error) {
  Message m(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL);
  m.Struct(AddressHeader(ifindex, prefixLength));
  m.AttrIp(IFA_LOCAL, ip);
  m.AttrIp(IFA_ADDRESS, ip);
  if (prefixLength < 31) {
    std::uint32_t hostBits = prefixLength <= 0 ? 0xFFFFFFFFu : (0xFFFFFFFFu >> prefixLength);
    m.AttrIp(IFA_BROADCAST, ip | hostBits);
  }
  return Transact(m, error);
}

bool Netlink::DeleteAddress(int ifindex, std::uint32_t ip, int prefixLength, std::string& error) {
  // The address to delete is named by IFA_LOCAL together with the prefix length in the header.
  Message m(RTM_DELADDR, 0);
  m.Struct(AddressHeader(ifindex, prefixLength));
  m.AttrIp(IFA_LOCAL, ip);
  return Transact(m, error);
}

bool Netlink::AddOnLinkDefaultRoute(int ifindex, std::string& error) {
  return OnLinkDefaultRoute(ifindex, NLM_F_CREATE | NLM_F_EXCL, error);
}

bool Netlink::ReplaceOnLinkDefaultRoute(int ifindex, std::string& error) {
  return OnLinkDefaultRoute(ifindex, NLM_F_CREATE | NLM_F_REPLACE, error);
}

bool Netlink::OnLinkDefaultRoute(int ifindex, std::uint16_t flags, std::string& error) {
  // With no RTA_DST and rtm_dst_len 0 this is the default route; scope link and no gateway send
  // all traffic straight out of the interface.
  Message m(RTM_NEWROUTE, flags);
  rtmsg rt{};
  rt.rtm_family = AF_INET;
  rt.rtm_table = RT_TABLE_MAIN;
  rt.rtm_protocol = RTPROT_BOOT;
  rt.rtm_scope = RT_SCOPE_LINK;
  rt.rtm_type = RTN_UNICAST;
  m.Struct(rt);
  m.AttrU32(RTA_OIF, static_cast<std::uint32_t>(ifindex));
  return Transact(m, error);
}

bool Netlink::AddInterfaceRoute(std::uint32_t dst, int prefixLength, int ifindex, std::uint32_t metric,
                                std::string& error) {
  Message m(RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL);
  rtmsg rt{};
  rt.rtm_family = AF_INET;
  rt.rtm_dst_len = static_cast<unsigned char>(prefixLength);
  rt.rtm_table = RT_TABLE_MAIN;
  rt.rtm_protocol = RTPROT_BOOT;
  rt.rtm_scope = RT_SCOPE_LINK;
  rt.rtm_type = RTN_UNICAST;
  m.Struct(rt);
  m.AttrIp(RTA_DST, dst);
  m.AttrU32(RTA_OIF, static_cast<std::uint32_t>(ifindex));
  // RTA_PRIORITY is the metric. Under NLM_F_EXCL, the same destination may be added again only
  // with a different metric.
  m.AttrU32(RTA_PRIORITY, metric);
  return Transact(m, error);
}

bool Netlink::AddPermanentNeighbour(int ifindex, std::uint32_t ip, const MacAddress& mac, std::string& error) {
  // CREATE with REPLACE overwrites an existing entry for this address instead of failing.
  // NUD_PERMANENT entries do not age out.
  Message m(RTM_NEWNEIGH, NLM_F_CREATE | NLM_F_REPLACE);
  ndmsg nd{};
  nd.ndm_family = AF_INET;
  nd.ndm_ifindex = ifindex;
  nd.ndm_state = NUD_PERMANENT;
  m.Struct(nd);
  m.AttrIp(NDA_DST, ip);
  m.Attr(NDA_LLADDR, mac.data(), mac.size());
  return Transact(m, error);
}

}  // namespace tessaly::sim
