// sendmsg with IP_PKTINFO: the source stays pinned to the address we name,
// whatever other address the namespace holds for a moment while a device
// changes its own.
#include "sim/udp_send.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace tessaly::sim {

bool SendUdpFrom(int fd, const void* data, std::size_t size, std::uint32_t sourceIp, std::uint32_t toIp,
                 std::uint16_t toPort) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(toPort);
  to.sin_addr.s_addr = htonl(toIp);
  alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  iovec iov{const_cast<void*>(data), size};
  msghdr msg{};
  msg.msg_name = &to;
  msg.msg_namelen = sizeof to;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* cm = CMSG_FIRSTHDR(&msg);
  cm->cmsg_level = IPPROTO_IP;
  cm->cmsg_type = IP_PKTINFO;
  cm->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  info.ipi_spec_dst.s_addr = htonl(sourceIp);
  std::memcpy(CMSG_DATA(cm), &info, sizeof info);
  return sendmsg(fd, &msg, 0) >= 0;
}

}  // namespace tessaly::sim
