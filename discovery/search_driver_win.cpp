// The search driver: Search broadcasts the mode's requests on every local
// interface; two receiver threads poll the socket lists, queue accepted
// replies (bounded) and wake the window with one message at a time. In New
// mode the ONVIF search runs under the modal wait dialog. StopReceivers
// ends it all once, waiting a bounded time for each receiver.
#include <winsock2.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "app/orvik_dlg_win.h"
#include "devlibs/onvif_lib.h"
#include "discovery/reply_acceptance.h"
#include "discovery/search_request.h"
#include "discovery/wire_format.h"
#include "framework/worker_thread.h"
#include "netconfig/ansi_text_win.h"
#include "res/resource.h"

namespace {

constexpr long kReadyWaitMicroseconds = 100000;
constexpr DWORD kIdleSleepMs = 10;
constexpr DWORD kStopPollMs = 10;
// A receiver ends within one ready wait and one walk over its sockets; this
// bounds the wait for it at close, so the window closes even if it never does.
constexpr DWORD kReceiverStopTimeoutMs = 3000;
// The wParam of a wake-up message: not zero, which the window would ignore
// for the extended queue, and no block address, since the window takes
// whatever is queued.
constexpr WPARAM kWakeUp = 1;
// Datagrams read from one ready socket before the receiver turns to the
// others and waits again.
constexpr int kMaxDatagramsPerWake = 64;
constexpr DWORD kOnvifStartDelayMs = 1000;
constexpr int kWaitCancelled = 2;
constexpr UINT kReceiverExitCode = 0xDEAD;

// The account fields as they stand when Search is pressed become the ONVIF
// search's account: with a password the library asks each device with it,
// with none it asks without a user. No copy of the password stays behind.
void GiveOnvifSearchAccount(const std::wstring& userName, std::wstring password) {
  std::string ansiUser = ThreadAnsiText(userName);
  std::string ansiPassword = ThreadAnsiText(password);
  TM_NET_SetSearchAccount(ansiUser.c_str(), ansiPassword.c_str());
  ::SecureZeroMemory(&password[0], password.size() * sizeof(wchar_t));
  ::SecureZeroMemory(&ansiPassword[0], ansiPassword.size());
}

sockaddr_in BroadcastTarget() {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = ::htons(tessaly::kDiscoveryPort);
  target.sin_addr.s_addr = ::htonl(tessaly::kDiscoveryBroadcastAddress);
  return target;
}

}  // namespace

struct COrvikDlg::ReceiverBranch {
  tessaly::ReplyKind kind;
  std::list<InterfaceSocket>* sockets;
  ReplyQueue* queue;
  UINT message;
  std::atomic<int>* stop;
  std::atomic<int>* done;
};

void COrvikDlg::BroadcastOnList(std::list<InterfaceSocket>& list, std::vector<std::uint8_t>& request,
                                bool writeLocalAddress) {
  const sockaddr_in target = BroadcastTarget();
  ScopedLock lock(m_csSockets);
  for (InterfaceSocket& entry : list) {
    if (entry.sock == INVALID_SOCKET) continue;
    if (writeLocalAddress) {
      tessaly::WriteLocalAddress(request, m_nSearchType == 0 ? tessaly::ProtocolFamily::Old : tessaly::ProtocolFamily::New,
                                 entry.address);
    }
    ::sendto(entry.sock, reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);
  }
}

void COrvikDlg::SendSearchPrimary() {
  RefreshSockets(m_sockList);
  std::vector<std::uint8_t> request = tessaly::BuildSearchRequest(0);
  BroadcastOnList(m_sockList, request, true);
}

void COrvikDlg::SendSearchEx() {
  ClearDeviceList();
  TraceLine(L"Search...");
  RefreshSockets(m_sockListEx);
  std::vector<std::uint8_t> request = tessaly::BuildSearchRequestEx();
  BroadcastOnList(m_sockListEx, request, false);
}

void COrvikDlg::OnSearch() {
  if (m_nSearchType == 0) {
    ClearDeviceList();
    RefreshSockets(m_sockList);
    std::vector<std::uint8_t> request = tessaly::BuildSearchRequestOld(0);
    BroadcastOnList(m_sockList, request, true);
    return;
  }
  SendSearchPrimary();
  SendSearchEx();
  ::Sleep(kOnvifStartDelayMs);
  int multiNetmask = ::SendMessageW(GetDlgItem(IDC_MULTI_NETMASK), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  GiveOnvifSearchAccount(GetDlgItemText(IDC_USERNAME), GetDlgItemText(IDC_PASSWORD));
  m_hOnvifSearch = TM_NET_StartSearchDevice(multiNetmask, reinterpret_cast<OnvifSearchProc>(&COrvikDlg::OnvifSearchCallback), this);
  m_waitDialog.SetOwner(this);
  m_nWaitResult = static_cast<int>(m_waitDialog.DoModal());
  if (m_nWaitResult == kWaitCancelled && m_hOnvifSearch != 0) {
    TM_NET_StopSearchDevice(m_hOnvifSearch);
    m_hOnvifSearch = 0;
  }
}

namespace {

// Marks a receiver done however its loop ends, an exception included, so
// that the window's close never waits for a flag nobody will set.
class MarkDoneOnExit {
 public:
  explicit MarkDoneOnExit(std::atomic<int>& done) : m_done(done) {}
  ~MarkDoneOnExit() { m_done.store(1); }
  MarkDoneOnExit(const MarkDoneOnExit&) = delete;
  MarkDoneOnExit& operator=(const MarkDoneOnExit&) = delete;

 private:
  std::atomic<int>& m_done;
};

}  // namespace

void COrvikDlg::ReceiveLoop(const ReceiverBranch& branch) {
  MarkDoneOnExit markDone(*branch.done);
  const std::size_t blockSize = tessaly::BlockSizeOf(branch.kind);
  std::vector<std::uint8_t> buffer(blockSize, 0);
  while (branch.stop->load() == 0) {
    fd_set readSet;
    FD_ZERO(&readSet);
    {
      ScopedLock lock(m_csSockets);
      for (const InterfaceSocket& entry : *branch.sockets) {
        if (entry.sock != INVALID_SOCKET && readSet.fd_count < FD_SETSIZE && !FD_ISSET(entry.sock, &readSet)) {
          FD_SET(entry.sock, &readSet);
        }
      }
    }
    int ready = 0;
    if (readSet.fd_count > 0) {
      timeval timeout{0, kReadyWaitMicroseconds};
      ready = ::select(0, &readSet, nullptr, nullptr, &timeout);
    } else {
      ::Sleep(kReadyWaitMicroseconds / 1000);  // an empty set waits like a time-out
    }
    if (ready > 0) {
      ReceiveOnReadySockets(branch, readSet, ready, buffer.data());
      continue;
    }
    // Idle: a wake-up whose message could not be posted is tried again.
    bool wake = false;
    {
      ScopedLock lock(m_csReplies);
      wake = branch.queue->NeedsWake();
    }
    if (wake && !::PostMessageW(m_hWnd, branch.message, kWakeUp, 0)) {
      ScopedLock lock(m_csReplies);
      branch.queue->WakeLost();
    }
    ::Sleep(kIdleSleepMs);
  }
}

namespace {

// True when another datagram waits on `sock`, so reading it cannot block.
bool DatagramWaiting(SOCKET sock) {
  u_long bytes = 0;
  return ::ioctlsocket(sock, FIONREAD, &bytes) == 0 && bytes > 0;
}

}  // namespace

void COrvikDlg::ReceiveOnReadySockets(const ReceiverBranch& branch, fd_set& readSet, int ready, std::uint8_t* buffer) {
  ScopedLock lock(m_csSockets);
  for (InterfaceSocket& entry : *branch.sockets) {
    if (ready <= 0) break;
    if (entry.sock == INVALID_SOCKET || !FD_ISSET(entry.sock, &readSet)) continue;
    --ready;
    // A flood is read in runs: one readiness wait per datagram would leave
    // most of it to overflow the socket's buffer.
    for (int taken = 0; taken < kMaxDatagramsPerWake && entry.sock != INVALID_SOCKET; ++taken) {
      if (taken > 0 && !DatagramWaiting(entry.sock)) break;
      ReceiveOne(branch, entry, buffer);
    }
  }
}

void COrvikDlg::ReceiveOne(const ReceiverBranch& branch, InterfaceSocket& entry, std::uint8_t* buffer) {
  const std::size_t blockSize = tessaly::BlockSizeOf(branch.kind);
  sockaddr_in from{};
  int fromLength = sizeof from;
  int received = ::recvfrom(entry.sock, reinterpret_cast<char*>(buffer), static_cast<int>(blockSize), 0,
                            reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (received == SOCKET_ERROR) {
    // A datagram longer than the block, or an ICMP error about an earlier
    // send, costs that datagram only; any other error retires the socket
    // until the next search's refresh replaces it.
    if (tessaly::ActionForReceiveError(::WSAGetLastError()) == tessaly::ReceiveErrorAction::kRetireSocket) {
      ::closesocket(entry.sock);
      entry.sock = INVALID_SOCKET;
    }
    return;
  }
  if (received <= 0) return;
  // A short datagram gets a zero tail rather than an earlier one's bytes.
  std::fill(buffer + received, buffer + blockSize, 0);
  if (!tessaly::IsAcceptedReply(buffer, static_cast<std::size_t>(received), branch.kind)) return;
  QueueReply(branch, buffer);
}

QueuedReply COrvikDlg::CopyReply(const std::uint8_t* buffer, std::size_t size) {
  QueuedReply block(new (std::nothrow) std::uint8_t[size]);
  if (block) std::memcpy(block.get(), buffer, size);
  return block;
}

void COrvikDlg::QueueReply(const ReceiverBranch& branch, const std::uint8_t* buffer) {
  QueuedReply block = CopyReply(buffer, tessaly::BlockSizeOf(branch.kind));
  if (!block) return;
  ReplyQueue::Pushed pushed;
  {
    ScopedLock queueLock(m_csReplies);
    pushed = branch.queue->Push(std::move(block));
  }
  // One wake-up message at a time: the window takes every queued reply
  // when it comes, and comes back by itself for what its time budget left.
  if (pushed == ReplyQueue::Pushed::kWake && !::PostMessageW(m_hWnd, branch.message, kWakeUp, 0)) {
    ScopedLock queueLock(m_csReplies);
    branch.queue->WakeLost();
  }
}

UINT COrvikDlg::ReceiverThread(void* window) {
  auto* self = static_cast<COrvikDlg*>(window);
  bool oldMode = self->m_nSearchType == 0;
  ReceiverBranch branch{oldMode ? tessaly::ReplyKind::Old : tessaly::ReplyKind::Primary,
                        &self->m_sockList,
                        oldMode ? &self->m_replyQueueOld : &self->m_replyQueue,
                        WM_SEARCH_REPLY,
                        &self->m_bStopReceiver,
                        &self->m_bReceiverDone};
  self->ReceiveLoop(branch);
  return kReceiverExitCode;
}

UINT COrvikDlg::ReceiverThreadEx(void* window) {
  auto* self = static_cast<COrvikDlg*>(window);
  ReceiverBranch branch{tessaly::ReplyKind::Extended, &self->m_sockListEx, &self->m_replyQueueEx, WM_SEARCH_REPLY_EX,
                        &self->m_bStopReceiverEx, &self->m_bReceiverExDone};
  self->ReceiveLoop(branch);
  return kReceiverExitCode;
}

bool COrvikDlg::AwaitReceiverEnd(HANDLE thread, const std::atomic<int>& done) {
  const DWORD start = ::GetTickCount();
  while (done.load() == 0) {
    if (thread != nullptr && ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) return true;
    if (::GetTickCount() - start >= kReceiverStopTimeoutMs) return false;
    ::Sleep(kStopPollMs);
  }
  return true;
}

void COrvikDlg::StopReceivers() {
  if (m_nStopWorkRuns != 0) return;
  ++m_nStopWorkRuns;
  bool ended = true;
  if (m_hReceiver != nullptr) {
    m_bStopReceiver = 1;
    ended = AwaitReceiverEnd(m_hReceiver, m_bReceiverDone) && ended;
  }
  if (m_bReceiverExStarted) {
    m_bStopReceiverEx = 1;
    ended = AwaitReceiverEnd(m_hReceiverEx, m_bReceiverExDone) && ended;
  }
  if (!ended) {
    // A receiver that did not end may still hold the locks or use the
    // sockets and queues: leave them to the end of the process rather than
    // pull them away under it. The window closes all the same.
    TraceLine(L"StopReceivers: a receiver did not end");
    return;
  }
  if (m_csSockets.IsCreated()) {
    ScopedLock lock(m_csSockets);
    for (auto* list : {&m_sockList, &m_sockListEx}) {
      for (InterfaceSocket& entry : *list) {
        if (entry.sock != INVALID_SOCKET) ::closesocket(entry.sock);
        entry.sock = INVALID_SOCKET;
      }
    }
  }
  m_replyQueue.Clear();
  m_replyQueueEx.Clear();
  m_replyQueueOld.Clear();
  m_csSockets.Delete();
  m_csReplies.Delete();
}
