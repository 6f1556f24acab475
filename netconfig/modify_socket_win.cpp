// The datagram side of the modify: the broadcast of ModifyRequestOld and
// ModifyRequest on every primary interface socket, and the exchange of
// ModifyRequestEx on sockets of its own, waiting for the device's answer.
#include <winsock2.h>

#include <algorithm>
#include <cwchar>
#include <optional>

#include "app/orvik_dlg_win.h"
#include "framework/worker_thread.h"

using tessaly::ModifyMessage;
using tessaly::ModifyReplyVerdict;

namespace {

// The exchange's own sockets, closed on every path.
class ExchangeSockets {
 public:
  ExchangeSockets() = default;
  ~ExchangeSockets() {
    for (SOCKET sock : m_sockets) ::closesocket(sock);
  }
  ExchangeSockets(const ExchangeSockets&) = delete;
  ExchangeSockets& operator=(const ExchangeSockets&) = delete;
  void Add(SOCKET sock) { m_sockets.push_back(sock); }
  const std::vector<SOCKET>& all() const { return m_sockets; }

 private:
  std::vector<SOCKET> m_sockets;
};

sockaddr_in TargetOf(const ModifyTransport& transport) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = ::htons(transport.port);
  target.sin_addr.s_addr = ::htonl(transport.address);
  return target;
}

void TraceNumber(const wchar_t* format, int value) {
  wchar_t line[64];
  std::swprintf(line, sizeof line / sizeof line[0], format, value);
  TraceLine(line);
}

// Broadcasting allowed, bound to any local address and a port the system
// picks. A socket that does not work shows up as a failed wait.
SOCKET OpenAnyAddressSocket() {
  SOCKET sock = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (sock == INVALID_SOCKET) return sock;
  const int allowBroadcast = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&allowBroadcast), sizeof allowBroadcast);
  TurnOffConnectionResets(sock);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = ::htonl(INADDR_ANY);
  ::bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  return sock;
}

// Receives one datagram on `sock` and judges it against `request`. Nothing
// when the wait goes on (not the device's answer).
std::optional<ModifyMessage> ReceiveOne(SOCKET sock, const std::vector<std::uint8_t>& request,
                                        std::vector<std::uint8_t>& buffer) {
  sockaddr_in from{};
  int fromLength = sizeof from;
  int received = ::recvfrom(sock, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                            reinterpret_cast<sockaddr*>(&from), &fromLength);
  const int error = received == SOCKET_ERROR ? ::WSAGetLastError() : 0;
  TraceNumber(L"recvfrom:%d", received);
  // A longer datagram arrives cut to the buffer; it is judged like any other.
  if (error == WSAEMSGSIZE) received = static_cast<int>(buffer.size());
  // An ICMP error about an earlier send says nothing of the device's answer.
  if (error == WSAECONNRESET) return std::nullopt;
  if (received == SOCKET_ERROR) return ModifyMessage::kRecvError;
  switch (tessaly::JudgeModifyReplyEx(request, ::ntohl(from.sin_addr.s_addr), buffer.data(),
                                      static_cast<std::size_t>(received))) {
    case ModifyReplyVerdict::kIgnore:
      return std::nullopt;
    case ModifyReplyVerdict::kAccepted:
      return ModifyMessage::kModifySuccess;
    case ModifyReplyVerdict::kWrongPassword:
      return ModifyMessage::kPasswordError;
    case ModifyReplyVerdict::kNoOutcome:
      break;
  }
  return ModifyMessage::kNone;
}

// Waits for the device's answer to `request` on any of `sockets`: each
// datagram from anyone else restarts the wait of `waitMs`, but the whole
// wait never lasts longer than `limitMs`. Returns the message to show,
// kNone for an answer that reports no outcome.
ModifyMessage AwaitModifyReply(const std::vector<SOCKET>& sockets, const std::vector<std::uint8_t>& request,
                               int waitMs, int limitMs) {
  std::vector<std::uint8_t> buffer(tessaly::kModifyReplyMaxBytes);
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(limitMs);
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return ModifyMessage::kRecvTimeout;
    const int thisWaitMs = static_cast<int>(std::min<ULONGLONG>(static_cast<ULONGLONG>(waitMs), deadline - now));
    TraceLine(L"Recv...");
    fd_set readable;
    FD_ZERO(&readable);
    for (SOCKET sock : sockets) {
      if (readable.fd_count < FD_SETSIZE) FD_SET(sock, &readable);
    }
    timeval wait{};
    wait.tv_sec = thisWaitMs / 1000;
    wait.tv_usec = (thisWaitMs % 1000) * 1000;
    const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
    if (ready == 0) return ModifyMessage::kRecvTimeout;
    if (ready < 0) return ModifyMessage::kRecvError;
    for (SOCKET sock : sockets) {
      if (!FD_ISSET(sock, &readable)) continue;
      const std::optional<ModifyMessage> outcome = ReceiveOne(sock, request, buffer);
      if (outcome) return *outcome;
    }
  }
}

}  // namespace

int COrvikDlg::BroadcastModify(const std::vector<std::uint8_t>& request) {
  RefreshSockets(m_sockList);
  const sockaddr_in target = TargetOf(m_modifyTransport);
  int sent = 0;
  ScopedLock lock(m_csSockets);
  for (const InterfaceSocket& entry : m_sockList) {
    if (entry.sock == INVALID_SOCKET) continue;
    const int result = ::sendto(entry.sock, reinterpret_cast<const char*>(request.data()),
                                static_cast<int>(request.size()), 0, reinterpret_cast<const sockaddr*>(&target),
                                sizeof target);
    if (result == static_cast<int>(request.size())) ++sent;
  }
  return sent;
}

void COrvikDlg::BroadcastModifyAndReport(const std::vector<std::uint8_t>& request) {
  // "Modify Success" says the request went out; with no socket, or every
  // send refused, it did not.
  ShowModifyMessage(BroadcastModify(request) > 0 ? ModifyMessage::kModifySuccess : ModifyMessage::kModifyFailed);
}

void COrvikDlg::ExchangeModifyEx() {
  TraceLine(L"Mofify...");
  // One socket per local address, as the search sends, so that the request
  // reaches a device on whichever segment it was found: a single socket
  // bound to any address broadcasts on one interface only, or on none when
  // no route leads to the limited broadcast address. These sockets are not
  // in the receivers' lists, so the answer comes here. With no local address
  // known, one socket bound to any address still tries.
  ExchangeSockets sockets;
  {
    std::list<InterfaceSocket> own;
    RefreshSockets(own);
    for (const InterfaceSocket& entry : own) sockets.Add(entry.sock);
  }
  if (sockets.all().empty()) {
    const SOCKET any = OpenAnyAddressSocket();
    if (any != INVALID_SOCKET) sockets.Add(any);
  }
  RefreshSockets(m_sockListEx);
  const std::vector<std::uint8_t> request = tessaly::BuildModifyRequestEx(ModifyParametersFromFields());
  const sockaddr_in target = TargetOf(m_modifyTransport);
  for (SOCKET sock : sockets.all()) {
    const int sent = ::sendto(sock, reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0,
                              reinterpret_cast<const sockaddr*>(&target), sizeof target);
    TraceNumber(L"sendto return :%d", sent);
  }
  const ModifyMessage outcome = sockets.all().empty()
                                    ? ModifyMessage::kRecvError
                                    : AwaitModifyReply(sockets.all(), request, m_modifyTransport.replyWaitMs,
                                                       m_modifyTransport.exchangeLimitMs);
  if (outcome == ModifyMessage::kNone) return;
  ShowModifyMessage(outcome);
  if (outcome == ModifyMessage::kPasswordError) {
    m_strPassword.clear();
    UpdateData(false);
  }
}
