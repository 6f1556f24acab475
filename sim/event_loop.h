// The simulator's single event loop: epoll over every device socket, one
// timerfd for all scheduled work (reply delays never sleep the loop), and a
// signalfd for SIGINT/SIGTERM/SIGHUP so shutdown runs on the loop too.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessaly::sim {

class EventLoop {
 public:
  using Handler = std::function<void(std::uint32_t events)>;
  using Task = std::function<void()>;

  EventLoop() = default;
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (call before any
  // other thread starts) and sets up epoll, the timer and the signal fd.
  bool Init(std::string& error);

  // Calls `handler` with the epoll events whenever `fd` is ready. The loop
  // does not own the fd; Unwatch before closing it.
  bool Watch(int fd, std::uint32_t events, Handler handler);
  void Unwatch(int fd);
  // Changes the events a watched fd is woken for.
  bool Rewatch(int fd, std::uint32_t events);

  // Runs `task` on the loop once `delayMs` milliseconds have passed.
  void After(std::uint32_t delayMs, Task task);

  // Called with the signal number when a blocked signal arrives.
  void OnSignal(std::function<void(int)> handler) { onSignal_ = std::move(handler); }

  // Dispatches until Stop() is called.
  void Run();
  void Stop() { running_ = false; }

  // Monotonic milliseconds and microseconds.
  static std::uint64_t NowMs() { return NowUs() / 1000; }
  static std::uint64_t NowUs();

 private:
  struct Timer {
    std::uint64_t deadline;  // microseconds
    std::uint64_t seq;
    Task task;
    bool operator>(const Timer& o) const { return deadline != o.deadline ? deadline > o.deadline : seq > o.seq; }
  };

  void ArmTimer();
  void RunDueTimers();
  void ReadSignals();

  int epoll_ = -1;
  int timerFd_ = -1;
  int signalFd_ = -1;
  bool running_ = false;
  std::uint64_t nextSeq_ = 0;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
  std::unordered_map<int, Handler> handlers_;
  std::function<void(int)> onSignal_;
};

}  // namespace tessaly::sim
