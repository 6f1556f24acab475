// The bounded reply queue and the receive-error rule of the receivers.
#include "discovery/reply_queue.h"

namespace tessaly {

ReplyQueue::Pushed ReplyQueue::Push(QueuedReply block) {
  if (blocks_.size() >= limit_) {
    ++dropped_;
    return Pushed::kDropped;
  }
  blocks_.push_back(std::move(block));
  if (wakeOutstanding_) return Pushed::kQueued;
  wakeOutstanding_ = true;
  return Pushed::kWake;
}

bool ReplyQueue::NeedsWake() {
  if (blocks_.empty() || wakeOutstanding_) return false;
  wakeOutstanding_ = true;
  return true;
}

QueuedReply ReplyQueue::Take() {
  if (blocks_.empty()) {
    wakeOutstanding_ = false;
    return nullptr;
  }
  QueuedReply block = std::move(blocks_.front());
  blocks_.pop_front();
  return block;
}

void ReplyQueue::Clear() {
  blocks_.clear();
  dropped_ = 0;
  wakeOutstanding_ = false;
}

ReceiveErrorAction ActionForReceiveError(int wsaError) {
  if (wsaError == kWsaMessageTooLong || wsaError == kWsaConnectionReset) return ReceiveErrorAction::kDropDatagram;
  return ReceiveErrorAction::kRetireSocket;
}

}  // namespace tessaly
