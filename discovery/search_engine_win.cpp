// The search engine: the broadcasts, the two receiver threads with their
// bounded stop, and the ONVIF search's callback. Each accepted answer is
// decoded on the thread that got it and checked against the search's
// record under one lock, so that the devices are numbered and reported in
// one order whoever found them.
#include "discovery/search_engine_win.h"

#include <atomic>
#include <vector>

#include "devlibs/onvif_lib.h"
#include "discovery/ansi_decoder_win.h"
#include "discovery/receive_error.h"
#include "discovery/reply_acceptance.h"
#include "discovery/search_record.h"
#include "discovery/search_request.h"
#include "framework/worker_thread.h"

using tessaly::ProtocolFamily;
using tessaly::ReplyKind;

namespace {

constexpr int kReadyWaitMs = 100;
constexpr DWORD kIdleSleepMs = 10;
constexpr DWORD kStopPollMs = 10;
// A receiver ends within one ready wait and one walk over its sockets; this
// bounds the wait for it at the stop, so the owner goes on even if it never does.
constexpr DWORD kReceiverStopTimeoutMs = 3000;
// Datagrams read from one ready socket before the receiver turns to the
// others and waits again.
constexpr int kMaxDatagramsPerWake = 64;
constexpr UINT kReceiverExitCode = 0xDEAD;

// Marks a receiver done however its loop ends, an exception included, so
// that the stop never waits for a flag nobody will set.
class MarkDoneOnExit {
 public:
  explicit MarkDoneOnExit(std::atomic<int>& done) : m_done(done) {}
  ~MarkDoneOnExit() { m_done.store(1); }
  MarkDoneOnExit(const MarkDoneOnExit&) = delete;
  MarkDoneOnExit& operator=(const MarkDoneOnExit&) = delete;

 private:
  std::atomic<int>& m_done;
};

// Waits a bounded time for a receiver to mark itself done (or its thread to
// end); false when it did not.
bool AwaitReceiverEnd(HANDLE thread, const std::atomic<int>& done) {
  const DWORD start = ::GetTickCount();
  while (done.load() == 0) {
    if (thread != nullptr && ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) return true;
    if (::GetTickCount() - start >= kReceiverStopTimeoutMs) return false;
    ::Sleep(kStopPollMs);
  }
  return true;
}

}  // namespace

struct SearchEngine::Shared {
  Shared(ProtocolFamily mode, std::shared_ptr<tessaly::SearchSink> sink, std::shared_ptr<InterfaceSockets> primary,
         std::shared_ptr<InterfaceSockets> extended)
      : mode(mode),
        sink(std::move(sink)),
        primary(std::move(primary)),
        extended(std::move(extended)),
        record(mode == ProtocolFamily::Old ? tessaly::ListLayout::Old : tessaly::ListLayout::New) {
    recordLock.Create();
  }

  // Reports the device of an accepted reply if the search has not found it.
  void TakeReply(const tessaly::ReplyBlock& reply) {
    ScopedLock hold(recordLock);
    std::optional<tessaly::FoundDevice> found = record.TakeReply(reply, decoder);
    if (found) sink->DeviceFound(std::move(*found));
  }

  // One receiver's loop: readiness waits of 100 ms on its list, runs of
  // datagrams from each ready socket, an idle call to the sink otherwise.
  void ReceiveLoop(ReplyKind kind, std::atomic<int>& stop, std::atomic<int>& done) {
    MarkDoneOnExit markDone(done);
    InterfaceSockets& sockets = kind == ReplyKind::Extended ? *extended : *primary;
    std::vector<std::uint8_t> buffer(tessaly::BlockSizeOf(kind), 0);
    while (stop.load() == 0) {
      fd_set ready;
      const int readyCount = WaitReadable(sockets.LiveSockets(), kReadyWaitMs, ready);
      if (readyCount > 0) {
        sockets.ForEachReady(ready, readyCount, [&](InterfaceSocket& entry) {
          // A flood is read in runs: one readiness wait per datagram would
          // leave most of it to overflow the socket's buffer.
          for (int taken = 0; taken < kMaxDatagramsPerWake && entry.sock.IsOpen(); ++taken) {
            if (taken > 0 && !entry.sock.DatagramWaiting()) break;
            ReceiveOne(kind, entry, buffer);
          }
        });
        continue;
      }
      sink->ReceiverIdle();
      ::Sleep(kIdleSleepMs);
    }
  }

  void ReceiveOne(ReplyKind kind, InterfaceSocket& entry, std::vector<std::uint8_t>& buffer) {
    const UdpSocket::Received received = entry.sock.ReceiveFrom(buffer.data(), buffer.size());
    if (received.bytes == SOCKET_ERROR) {
      // A datagram longer than the block, or an ICMP error about an earlier
      // send, costs that datagram only; any other error retires the socket
      // until the next search's refresh replaces it.
      if (tessaly::ActionForReceiveError(received.error) == tessaly::ReceiveErrorAction::kRetireSocket) {
        entry.sock.Close();
      }
      return;
    }
    if (received.bytes <= 0) return;
    const auto length = static_cast<std::size_t>(received.bytes);
    if (!tessaly::IsAcceptedReply(buffer.data(), length, kind)) return;
    // The block gets a zero tail, never an earlier datagram's bytes.
    TakeReply(tessaly::ReplyBlock(kind, buffer.data(), length));
  }

  const ProtocolFamily mode;
  const std::shared_ptr<tessaly::SearchSink> sink;
  const std::shared_ptr<InterfaceSockets> primary;
  const std::shared_ptr<InterfaceSockets> extended;
  CriticalSection recordLock;
  tessaly::SearchRecord record;
  tessaly::WindowsAnsiDecoder decoder;
  // The search the running ONVIF search belongs to.
  std::atomic<int> onvifSearch{0};
  std::atomic<int> stopReceiver{0};
  std::atomic<int> stopReceiverEx{0};
  std::atomic<int> receiverDone{0};
  std::atomic<int> receiverExDone{0};
};

// What a receiver thread is started with: its share of the engine's record.
struct SearchEngine::ReceiverStart {
  std::shared_ptr<Shared> shared;
};

SearchEngine::SearchEngine(ProtocolFamily mode, std::shared_ptr<tessaly::SearchSink> sink,
                           std::shared_ptr<InterfaceSockets> primary, std::shared_ptr<InterfaceSockets> extended)
    : m_shared(std::make_shared<Shared>(mode, std::move(sink), std::move(primary), std::move(extended))) {}

SearchEngine::~SearchEngine() {
  StopReceivers();
  if (m_hReceiver != nullptr) ::CloseHandle(m_hReceiver);
  if (m_hReceiverEx != nullptr) ::CloseHandle(m_hReceiverEx);
}

const std::shared_ptr<InterfaceSockets>& SearchEngine::primarySockets() const { return m_shared->primary; }

const std::shared_ptr<InterfaceSockets>& SearchEngine::extendedSockets() const { return m_shared->extended; }

bool SearchEngine::receiverDone(bool extended) const {
  return (extended ? m_shared->receiverExDone : m_shared->receiverDone).load() == 1;
}

std::size_t SearchEngine::droppedDevices() const {
  ScopedLock hold(m_shared->recordLock);
  return m_shared->record.dropped();
}

HANDLE SearchEngine::StartReceiver(UINT (*proc)(void*)) {
  auto* start = new ReceiverStart{m_shared};
  HANDLE thread = StartWorkerThread(proc, start);
  if (thread == nullptr) delete start;
  return thread;
}

bool SearchEngine::StartReceivers() {
  m_hReceiver = StartReceiver(&SearchEngine::ReceiverThread);
  if (m_shared->mode != ProtocolFamily::Old) {
    m_hReceiverEx = StartReceiver(&SearchEngine::ReceiverThreadEx);
    m_bReceiverExStarted = m_hReceiverEx != nullptr;
    return m_hReceiver != nullptr && m_bReceiverExStarted;
  }
  return m_hReceiver != nullptr;
}

UINT SearchEngine::ReceiverThread(void* start) {
  const std::unique_ptr<ReceiverStart> owned(static_cast<ReceiverStart*>(start));
  Shared& shared = *owned->shared;
  // The branch is chosen once, from the mode at thread start.
  const ReplyKind kind = shared.mode == ProtocolFamily::Old ? ReplyKind::Old : ReplyKind::Primary;
  shared.ReceiveLoop(kind, shared.stopReceiver, shared.receiverDone);
  return kReceiverExitCode;
}

UINT SearchEngine::ReceiverThreadEx(void* start) {
  const std::unique_ptr<ReceiverStart> owned(static_cast<ReceiverStart*>(start));
  Shared& shared = *owned->shared;
  shared.ReceiveLoop(ReplyKind::Extended, shared.stopReceiverEx, shared.receiverExDone);
  return kReceiverExitCode;
}

void SearchEngine::SendSearchPrimary() {
  m_shared->primary->RefreshSockets();
  std::vector<std::uint8_t> request = tessaly::BuildSearchRequest(0);
  // Every interface sends its own address.
  m_shared->primary->Broadcast(request, tessaly::kDiscoveryBroadcastAddress, tessaly::kDiscoveryPort,
                               [](std::vector<std::uint8_t>& datagram, std::uint32_t local) {
                                 tessaly::WriteLocalAddress(datagram, ProtocolFamily::New, local);
                               });
}

void SearchEngine::SendSearchEx() {
  TraceLine(L"Search...");
  m_shared->extended->RefreshSockets();
  std::vector<std::uint8_t> request = tessaly::BuildSearchRequestEx();
  m_shared->extended->Broadcast(request, tessaly::kDiscoveryBroadcastAddress, tessaly::kDiscoveryPort);
}

int SearchEngine::Search() {
  int search = 0;
  {
    ScopedLock hold(m_shared->recordLock);
    search = m_shared->record.Begin();
  }
  if (m_shared->mode == ProtocolFamily::Old) {
    m_shared->primary->RefreshSockets();
    std::vector<std::uint8_t> request = tessaly::BuildSearchRequestOld(0);
    m_shared->primary->Broadcast(request, tessaly::kDiscoveryBroadcastAddress, tessaly::kDiscoveryPort,
                                 [](std::vector<std::uint8_t>& datagram, std::uint32_t local) {
                                   tessaly::WriteLocalAddress(datagram, ProtocolFamily::Old, local);
                                 });
    return search;
  }
  SendSearchPrimary();
  SendSearchEx();
  return search;
}

void SearchEngine::StartOnvifSearch(bool multiNetmask, const std::string& userName, std::string password) {
  TM_NET_SetSearchAccount(userName.c_str(), password.c_str());
  ::SecureZeroMemory(&password[0], password.size());
  {
    ScopedLock hold(m_shared->recordLock);
    m_shared->onvifSearch = m_shared->record.search();
  }
  // The library may call back before this returns: the shared record is
  // ready, and the engine itself is not touched from the callback.
  m_hOnvifSearch = TM_NET_StartSearchDevice(multiNetmask ? 1 : 0, &SearchEngine::OnvifSearchCallback, m_shared.get());
}

void SearchEngine::StopOnvifSearch() {
  if (m_hOnvifSearch == kNoDevLibHandle) return;
  TM_NET_StopSearchDevice(m_hOnvifSearch);
  m_hOnvifSearch = kNoDevLibHandle;
}

std::int32_t __stdcall SearchEngine::OnvifSearchCallback(OnvifDeviceInfo* device, void* user) {
  try {
    auto* shared = static_cast<Shared*>(user);
    if (shared == nullptr) return 0;
    if (device == nullptr) {
      shared->sink->SearchEnded(shared->onvifSearch.load());
      return 0;
    }
    ScopedLock hold(shared->recordLock);
    std::optional<tessaly::FoundDevice> found =
        shared->record.TakeOnvifRecord(device, sizeof(OnvifDeviceInfo), shared->decoder);
    if (found) shared->sink->DeviceFound(std::move(*found));
  } catch (...) {
  }
  return 0;
}

void SearchEngine::StopReceivers() {
  if (m_nStopWorkRuns != 0) return;
  ++m_nStopWorkRuns;
  StopOnvifSearch();
  bool ended = true;
  if (m_hReceiver != nullptr) {
    m_shared->stopReceiver = 1;
    ended = AwaitReceiverEnd(m_hReceiver, m_shared->receiverDone) && ended;
  }
  if (m_bReceiverExStarted) {
    m_shared->stopReceiverEx = 1;
    ended = AwaitReceiverEnd(m_hReceiverEx, m_shared->receiverExDone) && ended;
  }
  if (!ended) {
    // A receiver that did not end may still use the sockets: leave them to
    // its share rather than pull them away under it.
    TraceLine(L"StopReceivers: a receiver did not end");
    return;
  }
  m_shared->primary->CloseAll();
  m_shared->extended->CloseAll();
}
