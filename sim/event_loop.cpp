// epoll, timerfd and signalfd glued into one dispatch loop.
#include "sim/event_loop.h"

#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace tessaly::sim {

namespace {
// epoll_wait returns at most this many ready fds at a time.
constexpr int kMaxEventsPerWait = 256;
}

// Closes only the loop's own fds; watched fds belong to whoever watched them.
EventLoop::~EventLoop() {
  for (int fd : {epoll_, timerFd_, signalFd_}) {
    if (fd >= 0) close(fd);
  }
}

// CLOCK_MONOTONIC is also the timerfd's clock, so deadlines built from NowUs work as absolute
// timer times.
std::uint64_t EventLoop::NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000;
}

bool EventLoop::Init(std::string& error) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  // The signals must be blocked before signalfd can receive them; otherwise their default action
  // would end the process before ReadSignals sees them.
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
    error = "cannot block signals";
    return false;
  }
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  signalFd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  // Fds created before a failure stay set, and the destructor closes them.
  if (epoll_ < 0 || timerFd_ < 0 || signalFd_ < 0) {
    error = std::string("event loop set-up failed: ") + std::strerror(errno);
    return false;
  }
  bool ok = Watch(timerFd_, EPOLLIN, [this](std::uint32_t) { RunDueTimers(); }) &&
            Watch(signalFd_, EPOLLIN, [this](std::uint32_t) { ReadSignals(); });
  if (!ok) error = std::string("event loop set-up failed: ") + std::strerror(errno);
  return ok;
}

bool EventLoop::Watch(int fd, std::uint32_t events, Handler handler) {
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = fd;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
  // The handler is stored only after epoll accepted the fd, so a failed Watch leaves no entry
  // behind.
  handlers_[fd] = std::move(handler);
  return true;
}

bool EventLoop::Rewatch(int fd, std::uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = fd;
  return epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) == 0;
}

void EventLoop::Unwatch(int fd) {
  epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  handlers_.erase(fd);
}

void EventLoop::After(std::uint32_t delayMs, Task task) {
  std::uint64_t deadline = NowUs() + std::uint64_t{delayMs} * 1000;
  // Only a deadline earlier than the current head re-arms the timerfd; later ones wait for
  // RunDueTimers to re-arm after the head has run. seq breaks ties, so tasks with equal deadlines
  // run in the order they were added.
  bool earliest = timers_.empty() || deadline < timers_.top().deadline;
  timers_.push(Timer{deadline, nextSeq_++, std::move(task)});
  if (earliest) ArmTimer();
}

void EventLoop::ArmTimer() {
  itimerspec timer{};
  if (!timers_.empty()) {
    std::uint64_t deadline = timers_.top().deadline;
    // An absolute time of zero would disarm the timer; a deadline already
    // passed fires at once with any non-zero time.
    timer.it_value.tv_sec = static_cast<time_t>(deadline / 1000000);
    timer.it_value.tv_nsec = static_cast<long>(deadline % 1000000) * 1000 + 1;
  }
  timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &timer, nullptr);
}

void EventLoop::RunDueTimers() {
  std::uint64_t expirations;
  // Drains the expiration count so the timerfd stops reporting readable.
  while (read(timerFd_, &expirations, sizeof expirations) > 0) {
  }
  std::uint64_t now = NowUs();
  while (!timers_.empty() && timers_.top().deadline <= now) {
    // top() is const, so the task is moved out through a cast, then popped before it runs; a task
    // that adds timers therefore does not disturb this loop's view of the top.
    Task task = std::move(const_cast<Timer&>(timers_.top()).task);
    timers_.pop();
    task();
  }
  // Re-arms for the new head, or disarms with an all-zero time when no timers remain.
  ArmTimer();
}

void EventLoop::ReadSignals() {
  signalfd_siginfo info{};
  // Reads whole siginfo records until the non-blocking fd is empty, passing each signal number on
  // once.
  while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (onSignal_) onSignal_(static_cast<int>(info.ssi_signo));
  }
}

void EventLoop::Run() {
  running_ = true;
  epoll_event events[kMaxEventsPerWait];
  while (running_) {
    // Waits with no timeout, since timers arrive through timerFd_ like any other fd; EINTR
    // restarts the wait and any other error ends Run.
    int n = epoll_wait(epoll_, events, kMaxEventsPerWait, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Checking running_ here lets Stop() from a handler skip the rest of the batch.
    for (int i = 0; i < n && running_; ++i) {
      auto it = handlers_.find(events[i].data.fd);
      // An fd that an earlier handler in this batch unwatched has no entry, and its event is
      // skipped.
      if (it == handlers_.end()) continue;
      // A copy: the handler may unwatch its own fd.
      Handler handler = it->second;
      handler(events[i].events);
    }
  }
}

}  // namespace tessaly::sim
