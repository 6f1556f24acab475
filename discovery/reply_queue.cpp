// The bounded reply queue with its one outstanding wake-up.
#include "discovery/reply_queue.h"

namespace tessaly {

ReplyQueue::Pushed ReplyQueue::Push(FoundDevice device) {
  // A dropped device leaves the wake-up state unchanged.
  if (devices_.size() >= limit_) {
    ++dropped_;
    return Pushed::kDropped;
  }
  devices_.push_back(std::move(device));
  // An outstanding wake-up covers this device, so no second message is asked for.
  if (wakeOutstanding_) return Pushed::kQueued;
  wakeOutstanding_ = true;
  return Pushed::kWake;
}

bool ReplyQueue::NeedsWake() {
  if (devices_.empty() || wakeOutstanding_) return false;
  wakeOutstanding_ = true;
  return true;
}

std::optional<FoundDevice> ReplyQueue::Take() {
  if (devices_.empty()) {
    // Ending the wake-up here makes the next Push return kWake.
    wakeOutstanding_ = false;
    return std::nullopt;
  }
  FoundDevice device = std::move(devices_.front());
  devices_.pop_front();
  return device;
}

void ReplyQueue::Clear() {
  devices_.clear();
  dropped_ = 0;
  wakeOutstanding_ = false;
}

}  // namespace tessaly
