// The search engine's reports turned into the main window's messages.
#include "app/search_window_sink_win.h"

#include <memory>
#include <new>

#include "app/window_messages.h"

namespace {

// The wParam of a wake-up message: not zero, which the window would ignore
// for the extended queue, and no block address, since the window takes
// whatever is queued.
constexpr WPARAM kWakeUp = 1;

}  // namespace

UINT SearchWindowSink::MessageOf(Queue queue) {
  return queue == Queue::kExtended ? WM_SEARCH_REPLY_EX : WM_SEARCH_REPLY;
}

void SearchWindowSink::Wake(Queue queue) {
  if (::PostMessageW(m_window.load(), MessageOf(queue), kWakeUp, 0)) return;
  ScopedLock hold(m_lock);
  QueueOf(queue).WakeLost();
}

void SearchWindowSink::DeviceFound(tessaly::FoundDevice device) {
  if (device.foundBy == tessaly::FoundBy::kOnvif) {
    std::unique_ptr<tessaly::FoundDevice> copy(new (std::nothrow) tessaly::FoundDevice(std::move(device)));
    if (!copy) return;
    // The message owns the copy once it is posted; a failed post frees it here.
    if (::PostMessageW(m_window.load(), WM_ONVIF_DEVICE, reinterpret_cast<WPARAM>(copy.get()), 0)) copy.release();
    return;
  }
  const Queue queue = device.foundBy == tessaly::FoundBy::kExtended ? Queue::kExtended : Queue::kPrimary;
  tessaly::ReplyQueue::Pushed pushed;
  {
    ScopedLock hold(m_lock);
    pushed = QueueOf(queue).Push(std::move(device));
  }
  // One wake-up message at a time: the window takes every queued device
  // when it comes, and comes back by itself for what its time budget left.
  if (pushed == tessaly::ReplyQueue::Pushed::kWake) Wake(queue);
}

void SearchWindowSink::SearchEnded(int) { ::PostMessageW(m_window.load(), WM_ONVIF_DEVICE, 0, kOnvifSearchEnded); }

void SearchWindowSink::ReceiverIdle() {
  for (Queue queue : {Queue::kPrimary, Queue::kExtended}) {
    bool wake = false;
    {
      ScopedLock hold(m_lock);
      wake = QueueOf(queue).NeedsWake();
    }
    if (wake) Wake(queue);
  }
}

std::optional<tessaly::FoundDevice> SearchWindowSink::Take(Queue queue) {
  ScopedLock hold(m_lock);
  return QueueOf(queue).Take();
}

void SearchWindowSink::WakeLost(Queue queue) {
  ScopedLock hold(m_lock);
  QueueOf(queue).WakeLost();
}

void SearchWindowSink::Clear() {
  ScopedLock hold(m_lock);
  m_replyQueue.Clear();
  m_replyQueueEx.Clear();
}

std::size_t SearchWindowSink::dropped() {
  ScopedLock hold(m_lock);
  return m_replyQueue.dropped() + m_replyQueueEx.dropped();
}
