// The datagram side of a network change: the broadcast of ModifyRequestOld
// and ModifyRequest on every primary interface socket, and the exchange of
// ModifyRequestEx on interface sockets of its own, waiting for the device's
// answer.
#include <winsock2.h>

#include <algorithm>
#include <cwchar>
#include <optional>

#include "framework/worker_thread.h"
#include "netconfig/network_change_engine_win.h"

using tessaly::ModifyMessage;
using tessaly::ModifyOutcome;
using tessaly::ModifyReplyVerdict;

namespace {

void TraceNumber(const wchar_t* format, int value) {
  wchar_t line[64];
  std::swprintf(line, sizeof line / sizeof line[0], format, value);
  TraceLine(line);
}

// Receives one datagram on `sock` and judges it against `request`. Nothing
// when the wait goes on (not the device's answer).
std::optional<ModifyMessage> ReceiveOne(const UdpSocket& sock, const std::vector<std::uint8_t>& request,
                                        std::vector<std::uint8_t>& buffer) {
  UdpSocket::Received received = sock.ReceiveFrom(buffer.data(), buffer.size());
  TraceNumber(L"recvfrom:%d", received.bytes);
  // A longer datagram arrives cut to the buffer; it is judged like any other.
  if (received.error == WSAEMSGSIZE) received.bytes = static_cast<int>(buffer.size());
  // An ICMP error about an earlier send says nothing of the device's answer.
  if (received.error == WSAECONNRESET) return std::nullopt;
  if (received.bytes == SOCKET_ERROR) return ModifyMessage::kRecvError;
  switch (
      tessaly::JudgeModifyReplyEx(request, received.sender, buffer.data(), static_cast<std::size_t>(received.bytes))) {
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
ModifyMessage AwaitModifyReply(const std::vector<UdpSocket>& sockets, const std::vector<std::uint8_t>& request,
                               int waitMs, int limitMs) {
  std::vector<std::uint8_t> buffer(tessaly::kModifyReplyMaxBytes);
  std::vector<SOCKET> handles;
  for (const UdpSocket& sock : sockets) handles.push_back(sock.handle());
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(limitMs);
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return ModifyMessage::kRecvTimeout;
    const int thisWaitMs = static_cast<int>(std::min<ULONGLONG>(static_cast<ULONGLONG>(waitMs), deadline - now));
    TraceLine(L"Recv...");
    fd_set readable;
    const int ready = WaitReadable(handles, thisWaitMs, readable);
    if (ready == 0) return ModifyMessage::kRecvTimeout;
    if (ready < 0) return ModifyMessage::kRecvError;
    for (const UdpSocket& sock : sockets) {
      if (!FD_ISSET(sock.handle(), &readable)) continue;
      const std::optional<ModifyMessage> outcome = ReceiveOne(sock, request, buffer);
      if (outcome) return *outcome;
    }
  }
}

}  // namespace

int NetworkChangeEngine::BroadcastModify(std::vector<std::uint8_t> request) {
  m_sockList->RefreshSockets();
  return m_sockList->Broadcast(request, m_modifyTransport.address, m_modifyTransport.port);
}

ModifyOutcome NetworkChangeEngine::ExchangeModifyEx(const tessaly::NetworkChange& change) {
  TraceLine(L"Mofify...");
  // One socket per local address, as the search sends, so that the request
  // reaches a device on whichever segment it was found: a single socket
  // bound to any address broadcasts on one interface only, or on none when
  // no route leads to the limited broadcast address. These sockets are not
  // in the receivers' lists, so the answer comes here. With no local address
  // known, one socket bound to any address still tries.
  std::vector<UdpSocket> sockets;
  {
    InterfaceSockets own;
    own.RefreshSockets();
    sockets = own.TakeSockets();
  }
  if (sockets.empty()) {
    UdpSocket any;
    if (any.OpenBroadcast(0)) sockets.push_back(std::move(any));
  }
  m_sockListEx->RefreshSockets();
  const std::vector<std::uint8_t> request = tessaly::BuildModifyRequestEx(tessaly::ModifyParametersOf(change));
  for (const UdpSocket& sock : sockets) {
    TraceNumber(L"sendto return :%d", sock.SendTo(request, m_modifyTransport.address, m_modifyTransport.port));
  }
  const ModifyMessage message = sockets.empty() ? ModifyMessage::kRecvError
                                                : AwaitModifyReply(sockets, request, m_modifyTransport.replyWaitMs,
                                                                   m_modifyTransport.exchangeLimitMs);
  ModifyOutcome outcome = ModifyOutcome::Of(message);
  if (message == ModifyMessage::kPasswordError) outcome.reset = tessaly::FieldReset::kPassword;
  return outcome;
}
