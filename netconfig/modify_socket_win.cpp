// The datagram side of the modify: the broadcast of ModifyRequestOld and
// ModifyRequest on every primary interface socket, and the exchange of
// ModifyRequestEx on a socket of its own, waiting for the device's answer.
#include <winsock2.h>

#include <cwchar>

#include "app/orvik_dlg_win.h"
#include "framework/worker_thread.h"

using tessaly::ModifyMessage;
using tessaly::ModifyReplyVerdict;

namespace {

// Closes the exchange's socket on every path.
class ScopedUdpSocket {
 public:
  ScopedUdpSocket() : m_socket(::socket(AF_INET, SOCK_DGRAM, 0)) {}
  ~ScopedUdpSocket() {
    if (m_socket != INVALID_SOCKET) ::closesocket(m_socket);
  }
  ScopedUdpSocket(const ScopedUdpSocket&) = delete;
  ScopedUdpSocket& operator=(const ScopedUdpSocket&) = delete;
  SOCKET get() const { return m_socket; }

 private:
  SOCKET m_socket;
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
void PrepareExchangeSocket(SOCKET sock) {
  const int allowBroadcast = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&allowBroadcast), sizeof allowBroadcast);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = ::htonl(INADDR_ANY);
  ::bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local);
}

// Waits for the device's answer to `request`: each datagram from anyone else
// restarts the wait. Returns the message to show, kNone for an answer that
// reports no outcome.
ModifyMessage AwaitModifyReply(SOCKET sock, const std::vector<std::uint8_t>& request, int waitMs) {
  std::vector<std::uint8_t> buffer(tessaly::kModifyReplyMaxBytes);
  for (;;) {
    TraceLine(L"Recv...");
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(sock, &readable);
    timeval wait{};
    wait.tv_sec = waitMs / 1000;
    wait.tv_usec = (waitMs % 1000) * 1000;
    const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
    if (ready == 0) return ModifyMessage::kRecvTimeout;
    if (ready < 0) return ModifyMessage::kRecvError;
    sockaddr_in from{};
    int fromLength = sizeof from;
    int received = ::recvfrom(sock, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                              reinterpret_cast<sockaddr*>(&from), &fromLength);
    const int error = received == SOCKET_ERROR ? ::WSAGetLastError() : 0;
    TraceNumber(L"recvfrom:%d", received);
    // A longer datagram arrives cut to the buffer; it is judged like any other.
    if (error == WSAEMSGSIZE) received = static_cast<int>(buffer.size());
    if (received == SOCKET_ERROR) return ModifyMessage::kRecvError;
    switch (tessaly::JudgeModifyReplyEx(request, ::ntohl(from.sin_addr.s_addr), buffer.data(),
                                        static_cast<std::size_t>(received))) {
      case ModifyReplyVerdict::kIgnore:
        continue;
      case ModifyReplyVerdict::kAccepted:
        return ModifyMessage::kModifySuccess;
      case ModifyReplyVerdict::kWrongPassword:
        return ModifyMessage::kPasswordError;
      case ModifyReplyVerdict::kNoOutcome:
        return ModifyMessage::kNone;
    }
  }
}

}  // namespace

void COrvikDlg::BroadcastModify(const std::vector<std::uint8_t>& request) {
  RefreshSockets(m_sockList);
  const sockaddr_in target = TargetOf(m_modifyTransport);
  ScopedLock lock(m_csSockets);
  for (const InterfaceSocket& entry : m_sockList) {
    if (entry.sock == INVALID_SOCKET) continue;
    ::sendto(entry.sock, reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);
  }
}

void COrvikDlg::ExchangeModifyEx() {
  TraceLine(L"Mofify...");
  ScopedUdpSocket sock;
  if (sock.get() != INVALID_SOCKET) PrepareExchangeSocket(sock.get());
  RefreshSockets(m_sockListEx);
  const std::vector<std::uint8_t> request = tessaly::BuildModifyRequestEx(ModifyParametersFromFields());
  const sockaddr_in target = TargetOf(m_modifyTransport);
  const int sent = ::sendto(sock.get(), reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()),
                            0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
  TraceNumber(L"sendto return :%d", sent);
  const ModifyMessage outcome =
      sock.get() == INVALID_SOCKET ? ModifyMessage::kRecvError
                                   : AwaitModifyReply(sock.get(), request, m_modifyTransport.replyWaitMs);
  if (outcome == ModifyMessage::kNone) return;
  ShowModifyMessage(outcome);
  if (outcome == ModifyMessage::kPasswordError) {
    m_strPassword.clear();
    UpdateData(false);
  }
}
