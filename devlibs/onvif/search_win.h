// One ONVIF search: WS-Discovery probes from every local IPv4 address at
// once, answers collected and de-duplicated, a bounded pool of workers that
// ask each device for its details, and the callbacks: one per device, then
// exactly one null call. Everything runs on the thread that calls Run();
// Stop() may come from any other thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "devlibs/onvif/core/discovery_collector.h"
#include "devlibs/onvif/core/secret_text.h"
#include "devlibs/onvif/core/wait_times.h"
#include "devlibs/onvif/core/ws_discovery.h"
#include "devlibs/onvif_lib.h"

namespace tessaly::onvif {

// Devices asked for details at the same time.
constexpr std::size_t kQueryWorkers = 8;
// Longest wait of Stop for the search's thread to end it. The thread looks
// at its stop flag every 50 ms and its connections give up as quickly, so
// this is only reached when a callback hangs; Stop then ends the search
// itself (see Stop).
constexpr int kStopWaitMs = 5000;

struct SearchOptions {
  bool multiNetmask = false;
  WaitTimes times;
  // Local addresses the probes go out from and answers are judged against.
  std::vector<InterfaceAddress> interfaces;
  // Where the probes go (host order): the WS-Discovery group, or in tests a
  // loopback responder.
  std::uint32_t target = kDiscoveryGroup;
  int targetPort = kDiscoveryPort;
  // Also listen on the group's port for answers and Hello messages sent to
  // the group, which is how devices outside every local subnet often answer.
  bool listenOnGroup = false;
  // The account the devices are asked with (UTF-8); no password, none.
  std::string accountUser;
  SecretText accountPassword;
};

class OnvifSearch {
 public:
  OnvifSearch(SearchOptions options, OnvifSearchProc callback, void* user);
  ~OnvifSearch();
  OnvifSearch(const OnvifSearch&) = delete;
  OnvifSearch& operator=(const OnvifSearch&) = delete;

  // The whole search, ending with the null call and the end mark whatever
  // happens inside (out of memory included).
  void Run();
  // Only the null call, for a search whose thread could not start.
  void EndAtOnce();
  // Ends the search now: no device callback follows, the null call is made
  // (if it has not been), and only then does Stop return. Called on the
  // search's own thread (from its callback) it only asks, and returns. If
  // the search's thread has not ended the search within kStopWaitMs (it is
  // stuck in a callback), Stop makes the null call itself when it was not
  // made, and no further callback starts.
  void Stop();
  bool Ended();

 private:
  enum class JobState { kQueued, kRunning, kDone, kDelivered };
  struct Job {
    DeviceJob job;
    JobState state = JobState::kQueued;
  };

  void Worker();
  void AskDevices();
  void AddJobs(std::vector<DeviceJob>& fresh);
  void DeliverDone(bool unfinishedToo);
  void Call(OnvifDeviceInfo* record);
  void CallEnd();
  void Deliver(const DeviceFacts& facts);
  // Delivers what is left, makes the null call, sets the end mark and joins
  // the workers; never throws, so every way out of Run passes here.
  void Finish() noexcept;
  bool StopRequested();
  void SetRunner();

  SearchOptions options_;
  OnvifSearchProc callback_;
  void* user_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Job> jobs_;
  std::vector<std::size_t> queue_;
  std::vector<std::thread> workers_;
  std::size_t idleWorkers_ = 0;
  bool stopRequested_ = false;
  bool ended_ = false;
  bool endCalled_ = false;
  std::atomic<bool> cancel_{false};
  // Set when Stop gave up waiting: no callback starts any more.
  std::atomic<bool> silenced_{false};
  std::uint64_t deadlineTick_ = 0;
  std::thread::id runner_;
};

}  // namespace tessaly::onvif
