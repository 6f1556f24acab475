// The search driver: Search broadcasts the mode's requests on every local
// interface; two receiver threads poll the socket lists, queue accepted
// replies and post one message per reply (plus an idle reminder while a
// queue is not empty). In New mode the ONVIF search runs under the modal
// wait dialog. StopReceivers ends it all once.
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
  m_listDevices.DeleteAllRows();
  TraceLine(L"Search...");
  RefreshSockets(m_sockListEx);
  std::vector<std::uint8_t> request = tessaly::BuildSearchRequestEx();
  BroadcastOnList(m_sockListEx, request, false);
}

void COrvikDlg::OnSearch() {
  if (m_nSearchType == 0) {
    m_listDevices.DeleteAllRows();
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

void COrvikDlg::ReceiveLoop(const ReceiverBranch& branch) {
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
    if (ready <= 0) {
      bool pending = false;
      {
        ScopedLock lock(m_csReplies);
        pending = !branch.queue->empty();
      }
      if (pending) ::PostMessageW(m_hWnd, branch.message, 0, 0);
      ::Sleep(kIdleSleepMs);
      continue;
    }
    ScopedLock lock(m_csSockets);
    for (InterfaceSocket& entry : *branch.sockets) {
      if (ready <= 0) break;
      if (entry.sock == INVALID_SOCKET || !FD_ISSET(entry.sock, &readSet)) continue;
      --ready;
      sockaddr_in from{};
      int fromLength = sizeof from;
      int received = ::recvfrom(entry.sock, reinterpret_cast<char*>(buffer.data()), static_cast<int>(blockSize), 0,
                                reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (received == SOCKET_ERROR) {
        // Includes a datagram longer than the block (message too long): the
        // socket is dropped until the next search's refresh replaces it.
        ::closesocket(entry.sock);
        entry.sock = INVALID_SOCKET;
        continue;
      }
      if (received <= 0) continue;
      // A short datagram gets a zero tail rather than an earlier one's bytes.
      std::fill(buffer.begin() + received, buffer.end(), 0);
      if (!tessaly::IsAcceptedReply(buffer.data(), static_cast<std::size_t>(received), branch.kind)) continue;
      QueuedReply block(new (std::nothrow) std::uint8_t[blockSize]);
      if (!block) continue;
      std::memcpy(block.get(), buffer.data(), blockSize);
      std::uint8_t* raw = block.get();
      {
        ScopedLock queueLock(m_csReplies);
        branch.queue->push_back(std::move(block));
      }
      ::PostMessageW(m_hWnd, branch.message, reinterpret_cast<WPARAM>(raw), 0);
    }
  }
  branch.done->store(1);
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

void COrvikDlg::StopReceivers() {
  if (m_nStopWorkRuns != 0) return;
  ++m_nStopWorkRuns;
  if (m_hReceiver != nullptr) {
    m_bStopReceiver = 1;
    while (m_bReceiverDone.load() == 0) ::Sleep(kStopPollMs);
  }
  if (m_bReceiverExStarted) {
    m_bStopReceiverEx = 1;
    while (m_bReceiverExDone.load() == 0) ::Sleep(kStopPollMs);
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
  m_replyQueue.clear();
  m_replyQueueEx.clear();
  m_replyQueueOld.clear();
  m_csSockets.Delete();
  m_csReplies.Delete();
}
