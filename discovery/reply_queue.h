// The queue between a receiver thread and the user-interface thread: heap
// copies of accepted replies, oldest first, with a bound so that a flood of
// datagrams cannot take unbounded memory (what does not fit is dropped and
// counted), and the wake-up bookkeeping that keeps at most one message to
// the window outstanding per queue: a steady stream of posted messages
// would be handled before any input and freeze the window. Not locked
// itself: the window holds m_csReplies around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace tessaly {

// A queued reply datagram: a heap copy of a receiver's whole buffer.
using QueuedReply = std::unique_ptr<std::uint8_t[]>;

// Replies one queue holds at most; as many as the device list holds rows.
constexpr std::size_t kMaxQueuedReplies = 20000;

class ReplyQueue {
 public:
  explicit ReplyQueue(std::size_t limit = kMaxQueuedReplies) : limit_(limit) {}

  enum class Pushed {
    kWake,     // queued; no wake-up is outstanding: the receiver posts one now
    kQueued,   // queued; the outstanding wake-up covers it
    kDropped,  // the queue is full: the block is freed and counted
  };
  Pushed Push(QueuedReply block);

  // The receiver's idle check: true when blocks wait and no wake-up is
  // outstanding, which makes one outstanding (the receiver posts it).
  bool NeedsWake();
  // The wake-up just promised could not be posted: the next Push or idle
  // check promises another.
  void WakeLost() { wakeOutstanding_ = false; }

  // The user-interface thread takes the oldest block. Null when the queue
  // is empty, which also ends the outstanding wake-up: the next Push wakes
  // the window again. While blocks remain the wake-up stays outstanding, and
  // the window itself comes back for them.
  QueuedReply Take();

  // Frees every block; counts and wake-up state start afresh.
  void Clear();

  bool empty() const { return blocks_.empty(); }
  std::size_t size() const { return blocks_.size(); }
  // Blocks dropped because the queue was full, since construction or Clear.
  std::size_t dropped() const { return dropped_; }

 private:
  std::deque<QueuedReply> blocks_;
  std::size_t limit_;
  std::size_t dropped_ = 0;
  bool wakeOutstanding_ = false;
};

// What a receive error on an interface socket means. A datagram longer than
// the receive block (WSAEMSGSIZE) and an ICMP port-unreachable reported for
// an earlier send (WSAECONNRESET) are about one datagram, not the socket:
// the receiver drops it and keeps the socket. Any other error retires the
// socket until the next refresh.
enum class ReceiveErrorAction { kDropDatagram, kRetireSocket };
constexpr int kWsaMessageTooLong = 10040;   // WSAEMSGSIZE
constexpr int kWsaConnectionReset = 10054;  // WSAECONNRESET
ReceiveErrorAction ActionForReceiveError(int wsaError);

}  // namespace tessaly
