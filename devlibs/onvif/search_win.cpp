// The search's driver loop (probes, listening, delivery) and its workers.
#include "devlibs/onvif/search_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "devlibs/onvif/core/device_sessions.h"
#include "devlibs/onvif/platform_win.h"
#include "devlibs/onvif/record_win.h"
#include "devlibs/onvif/session_win.h"
#include "devlibs/onvif/winsock_connection_win.h"

namespace tessaly::onvif {

namespace {

// Longest wait of the driver between two looks at the clock and the stop flag.
constexpr int kDriverSliceMs = 50;
// Connect time-out of a search's device queries.
constexpr int kQueryConnectMs = 2000;
// Receive buffer: any UDP payload fits.
constexpr int kDatagramBuffer = 65536;
// The sockets' own receive buffer. Every device answers each of the eight
// probes of a search with about 1.5 KB within half a second; the system's
// default buffer holds a couple of hundred answers, and with a few hundred
// devices on one link the rest were lost. (Linux, and so Wine, caps the size
// at twice net.core.rmem_max.)
constexpr int kSocketReceiveBytes = 1024 * 1024;
// Most datagrams read from one socket per wake-up, so the clock, the probe
// rounds and the stop flag are still looked at in a flood.
constexpr int kDatagramsPerWake = 256;

class Socket {
 public:
  Socket() = default;
  explicit Socket(SOCKET s) : s_(s) {}
  ~Socket() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  Socket(Socket&& other) noexcept : s_(other.s_) { other.s_ = INVALID_SOCKET; }
  Socket& operator=(Socket&&) = delete;
  SOCKET get() const { return s_; }

 private:
  SOCKET s_ = INVALID_SOCKET;
};

sockaddr_in Endpoint(std::uint32_t hostOrder, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(hostOrder);
  address.sin_port = htons(static_cast<u_short>(port));
  return address;
}

// A non-blocking UDP socket (the driver reads until nothing is queued) with
// the larger receive buffer; a failure to enlarge it leaves the default one,
// and the socket still works.
Socket OpenUdpSocket() {
  Socket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (s.get() == INVALID_SOCKET) return s;
  u_long nonBlocking = 1;
  if (ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0) return Socket();
  const int receiveBytes = kSocketReceiveBytes;
  setsockopt(s.get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBytes), sizeof receiveBytes);
  return s;
}

// A UDP socket bound to one local address, sending multicast out of that
// address's interface with TTL 1, so a probe never leaves the local link.
bool OpenProbeSocket(const InterfaceAddress& local, std::vector<Socket>& sockets) {
  Socket s = OpenUdpSocket();
  if (s.get() == INVALID_SOCKET) return false;
  const sockaddr_in bound = Endpoint(local.address, 0);
  if (bind(s.get(), reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) return false;
  in_addr interfaceAddress = bound.sin_addr;
  const DWORD ttl = 1;
  setsockopt(s.get(), IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&interfaceAddress),
             sizeof interfaceAddress);
  setsockopt(s.get(), IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl);
  sockets.push_back(std::move(s));
  return true;
}

// A socket on the group's port, joined on every local interface.
bool OpenGroupListener(const SearchOptions& options, std::vector<Socket>& sockets) {
  Socket s = OpenUdpSocket();
  if (s.get() == INVALID_SOCKET) return false;
  const BOOL reuse = TRUE;
  setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
  const sockaddr_in bound = Endpoint(INADDR_ANY, options.targetPort);
  if (bind(s.get(), reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) return false;
  for (const InterfaceAddress& local : options.interfaces) {
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = htonl(options.target);
    membership.imr_interface.s_addr = htonl(local.address);
    setsockopt(s.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&membership), sizeof membership);
  }
  sockets.push_back(std::move(s));
  return true;
}

std::string NewMessageId(SystemRandom& random) {
  std::uint8_t bytes[16] = {};
  random.Fill(bytes, sizeof bytes);
  return MessageIdFromRandom(bytes);
}

class CancelFlag : public CancelCheck {
 public:
  explicit CancelFlag(const std::atomic<bool>& flag) : flag_(flag) {}
  bool Cancelled() const override { return flag_.load(); }

 private:
  const std::atomic<bool>& flag_;
};

}  // namespace

OnvifSearch::OnvifSearch(SearchOptions options, OnvifSearchProc callback, void* user)
    : options_(std::move(options)), callback_(callback), user_(user) {}

OnvifSearch::~OnvifSearch() {
  cancel_ = true;
  changed_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

bool OnvifSearch::StopRequested() {
  std::lock_guard<std::mutex> guard(lock_);
  return stopRequested_;
}

bool OnvifSearch::Ended() {
  std::lock_guard<std::mutex> guard(lock_);
  return ended_;
}

void OnvifSearch::Stop() {
  std::unique_lock<std::mutex> guard(lock_);
  if (ended_) return;
  stopRequested_ = true;
  cancel_ = true;
  changed_.notify_all();
  if (runner_ == std::this_thread::get_id()) return;
  if (changed_.wait_for(guard, std::chrono::milliseconds(kStopWaitMs), [this] { return ended_; })) return;
  // The search's thread is stuck in a callback. The caller may not wait for
  // ever: no callback starts from now on, and the search ends here.
  silenced_ = true;
  guard.unlock();
  CallEnd();
}

void OnvifSearch::Worker() {
  try {
    AskDevices();
  } catch (...) {
    // Out of memory: this worker stops. A device it had taken is reported
    // from its discovery answer when the search ends.
  }
}

void OnvifSearch::AskDevices() {
  SystemRandom random;
  SystemClock clock;
  const CancelFlag cancelled(cancel_);
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    ++idleWorkers_;
    changed_.wait(guard, [this] { return cancel_.load() || !queue_.empty(); });
    --idleWorkers_;
    if (cancel_.load()) return;
    const std::size_t index = queue_.front();
    DeviceJob job = jobs_[index].job;
    queue_.erase(queue_.begin());
    jobs_[index].state = JobState::kRunning;
    guard.unlock();

    WinsockConnection connection(cancel_, std::min(kQueryConnectMs, options_.times.exchangeMs), deadlineTick_);
    SoapClient client(connection, random, clock, options_.times.exchangeMs, options_.times.retries);
    if (!options_.accountPassword.empty()) client.SetCredentials(options_.accountUser, options_.accountPassword.view());
    try {
      QueryDevice(client, job.service, job.facts, cancelled);
    } catch (...) {
      // What was learnt before the failure is still reported.
    }

    guard.lock();
    if (jobs_[index].state == JobState::kRunning) {
      jobs_[index].job.facts = std::move(job.facts);
      jobs_[index].state = JobState::kDone;
    }
    changed_.notify_all();
  }
}

void OnvifSearch::AddJobs(std::vector<DeviceJob>& fresh) {
  std::lock_guard<std::mutex> guard(lock_);
  for (DeviceJob& job : fresh) {
    const bool query = job.query;
    if (query) RememberServiceAddress(job.service);
    jobs_.push_back({std::move(job), query ? JobState::kQueued : JobState::kDone});
    if (!query) continue;
    queue_.push_back(jobs_.size() - 1);
    if (idleWorkers_ < queue_.size() && workers_.size() < kQueryWorkers) {
      try {
        workers_.emplace_back(&OnvifSearch::Worker, this);
      } catch (...) {
        // No more threads: the device waits for a worker, or is reported
        // from its answer when the search ends.
      }
    }
  }
  if (workers_.empty()) {
    for (std::size_t index : queue_) jobs_[index].state = JobState::kDone;
    queue_.clear();
  }
  changed_.notify_all();
}

void OnvifSearch::Call(OnvifDeviceInfo* record) {
  if (silenced_.load()) return;
  try {
    callback_(record, user_);
  } catch (...) {
    // The callback is foreign code; whatever it throws stops here.
  }
}

void OnvifSearch::CallEnd() {
  try {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (endCalled_) return;
      endCalled_ = true;
    }
    callback_(nullptr, user_);
  } catch (...) {
    // Foreign code, or a lock that failed: nothing unwinds from here.
  }
}

void OnvifSearch::Deliver(const DeviceFacts& facts) {
  OnvifDeviceInfo record;
  FillRecord(facts, record);
  Call(&record);
}

void OnvifSearch::DeliverDone(bool unfinishedToo) {
  for (;;) {
    DeviceFacts facts;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stopRequested_) return;
      auto ready = std::find_if(jobs_.begin(), jobs_.end(), [unfinishedToo](const Job& j) {
        return j.state == JobState::kDone || (unfinishedToo && j.state != JobState::kDelivered);
      });
      if (ready == jobs_.end()) return;
      // A device still being asked when time is up is reported with what its
      // discovery answer told.
      ready->state = JobState::kDelivered;
      facts = ready->job.facts;
    }
    Deliver(facts);
  }
}

void OnvifSearch::Finish() noexcept {
  cancel_ = true;
  try {
    {
      std::lock_guard<std::mutex> guard(lock_);
      changed_.notify_all();
    }
    DeliverDone(true);
  } catch (...) {
    // Out of memory while reporting: the devices left are lost, but the
    // search still ends.
  }
  CallEnd();
  try {
    std::lock_guard<std::mutex> guard(lock_);
    ended_ = true;
    changed_.notify_all();
  } catch (...) {
    // A lock that fails leaves Stop to its bounded wait.
  }
  for (std::thread& worker : workers_) {
    try {
      if (worker.joinable()) worker.join();
    } catch (...) {
      // Joining a worker that has ended cannot fail; a failure changes nothing.
    }
  }
}

void OnvifSearch::SetRunner() {
  std::lock_guard<std::mutex> guard(lock_);
  runner_ = std::this_thread::get_id();
}

void OnvifSearch::EndAtOnce() {
  try {
    SetRunner();
  } catch (...) {
    // Only Stop's test for its own thread needs the runner.
  }
  Finish();
}

void OnvifSearch::Run() {
  // Every way out of here, an exception included, ends the search.
  struct EndOnExit {
    OnvifSearch& search;
    ~EndOnExit() { search.Finish(); }
  } end{*this};

  try {
    SetRunner();
    const std::uint64_t start = GetTickCount64();
    deadlineTick_ = start + static_cast<std::uint64_t>(options_.times.searchMs);
    constexpr std::size_t kProbeRounds = sizeof kProbeOffsetsMs / sizeof kProbeOffsetsMs[0];
    const std::uint64_t listenEnd = start + kProbeOffsetsMs[kProbeRounds - 1] + kListenAfterLastProbeMs;

    std::vector<Socket> sockets;
    for (const InterfaceAddress& local : options_.interfaces) OpenProbeSocket(local, sockets);
    const std::size_t probeSockets = sockets.size();
    if (options_.listenOnGroup) OpenGroupListener(options_, sockets);

    SystemRandom random;
    const sockaddr_in target = Endpoint(options_.target, options_.targetPort);
    DiscoveryCollector collector(options_.multiNetmask);
    std::vector<char> buffer(kDatagramBuffer);
    std::size_t round = 0;

    while (!StopRequested()) {
      const std::uint64_t now = GetTickCount64();
      if (now >= deadlineTick_) break;
      if (round < kProbeRounds && now >= start + kProbeOffsetsMs[round]) {
        // A new MessageID each round: a device drops a repeated MessageID
        // as a duplicate, so a repeat would not make up for a lost answer.
        const std::string probes[] = {BuildProbe(ProbeType::kNetworkVideoTransmitter, NewMessageId(random)),
                                      BuildProbe(ProbeType::kDevice, NewMessageId(random))};
        for (std::size_t i = 0; i < probeSockets; ++i) {
          for (const std::string& probe : probes) {
            sendto(sockets[i].get(), probe.data(), static_cast<int>(probe.size()), 0,
                   reinterpret_cast<const sockaddr*>(&target), sizeof target);
          }
        }
        ++round;
      }
      const bool listening = now < listenEnd && !sockets.empty();
      if (!listening) {
        sockets.clear();
        DeliverDone(false);
        std::unique_lock<std::mutex> guard(lock_);
        const bool allDone = std::none_of(jobs_.begin(), jobs_.end(), [](const Job& j) {
          return j.state == JobState::kQueued || j.state == JobState::kRunning || j.state == JobState::kDone;
        });
        if (allDone) break;
        changed_.wait_for(guard, std::chrono::milliseconds(kDriverSliceMs));
        continue;
      }

      fd_set readable;
      FD_ZERO(&readable);
      for (const Socket& s : sockets) FD_SET(s.get(), &readable);
      timeval wait{0, kDriverSliceMs * 1000};
      if (select(0, &readable, nullptr, nullptr, &wait) > 0) {
        std::vector<DeviceJob> fresh;
        for (const Socket& s : sockets) {
          if (!FD_ISSET(s.get(), &readable)) continue;
          // Everything queued is read now: one select per answer could not
          // keep up with a few hundred devices answering every probe.
          for (int taken = 0; taken < kDatagramsPerWake; ++taken) {
            sockaddr_in sender{};
            int senderLength = sizeof sender;
            const int received = recvfrom(s.get(), buffer.data(), static_cast<int>(buffer.size()), 0,
                                          reinterpret_cast<sockaddr*>(&sender), &senderLength);
            if (received == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) break;
            // Other errors (an ICMP "port unreachable" surfacing as a reset,
            // a datagram too long) cost only that datagram.
            if (received <= 0) continue;
            collector.Take(std::string_view(buffer.data(), static_cast<std::size_t>(received)),
                           ntohl(sender.sin_addr.s_addr), options_.interfaces, fresh);
          }
        }
        if (!fresh.empty()) AddJobs(fresh);
      }
      DeliverDone(false);
    }
  } catch (...) {
    // Out of memory or sockets: the search ends here with what it has.
  }
}

}  // namespace tessaly::onvif
