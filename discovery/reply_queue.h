// The queue between a search's reporting threads and a front end's
// user-interface thread: the devices found, oldest first, with a bound so
// that a flood cannot take unbounded memory (what does not fit is dropped
// and counted), and the wake-up bookkeeping that keeps at most one message
// to the window outstanding per queue: a steady stream of posted messages
// would be handled before any input and freeze the window. Not locked
// itself: its owner holds a lock around every call.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "discovery/search_sink.h"

namespace tessaly {

// Devices one queue holds at most; as many as the device list holds rows.
constexpr std::size_t kMaxQueuedReplies = 20000;

class ReplyQueue {
 public:
  explicit ReplyQueue(std::size_t limit = kMaxQueuedReplies) : limit_(limit) {}

  enum class Pushed {
    kWake,     // queued; no wake-up is outstanding: the caller posts one now
    kQueued,   // queued; the outstanding wake-up covers it
    kDropped,  // the queue is full: the device is dropped and counted
  };
  Pushed Push(FoundDevice device);

  // The idle check: true when devices wait and no wake-up is outstanding,
  // which makes one outstanding (the caller posts it).
  bool NeedsWake();
  // The wake-up just promised could not be posted: the next Push or idle
  // check promises another.
  void WakeLost() { wakeOutstanding_ = false; }

  // The user-interface thread takes the oldest device. Nothing when the
  // queue is empty, which also ends the outstanding wake-up: the next Push
  // wakes the window again. While devices remain the wake-up stays
  // outstanding, and the window itself comes back for them.
  std::optional<FoundDevice> Take();

  // Forgets every device; counts and wake-up state start afresh.
  void Clear();

  bool empty() const { return devices_.empty(); }
  std::size_t size() const { return devices_.size(); }
  // Devices dropped because the queue was full, since construction or Clear.
  std::size_t dropped() const { return dropped_; }

 private:
  std::deque<FoundDevice> devices_;
  std::size_t limit_;
  std::size_t dropped_ = 0;
  bool wakeOutstanding_ = false;
};

}  // namespace tessaly
