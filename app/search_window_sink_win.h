// SearchWindowSink: how the search engine's reports reach the main window.
// Devices of the program's own protocol wait in two bounded queues (the one
// ReceiverThread fills, Old or primary answers, and ReceiverThreadEx's) and
// wake the window with WM_SEARCH_REPLY or WM_SEARCH_REPLY_EX, one wake-up
// outstanding per queue; an ONVIF device travels in WM_ONVIF_DEVICE as a
// heap block, and the end of the ONVIF search as WM_ONVIF_DEVICE with
// lParam 1. Every call only queues and posts; the window does the rest on
// its own thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <optional>

#include "discovery/reply_queue.h"
#include "discovery/search_sink.h"
#include "framework/sync.h"

class SearchWindowSink : public tessaly::SearchSink {
 public:
  enum class Queue { kPrimary, kExtended };

  SearchWindowSink() { m_lock.Create(); }

  // The window to post to; set before the receivers start.
  void SetWindow(HWND window) { m_window = window; }

  void DeviceFound(tessaly::FoundDevice device) override;
  void SearchEnded(int search) override;
  // Repeats a wake-up that could not be posted while devices wait.
  void ReceiverIdle() override;

  // The window takes the oldest device of a queue; nothing when it is empty.
  std::optional<tessaly::FoundDevice> Take(Queue queue);
  // The window could not come back by itself for what is left.
  void WakeLost(Queue queue);
  // Forgets every queued device.
  void Clear();
  // Devices dropped because a queue was full (since the window opened).
  std::size_t dropped();

 private:
  tessaly::ReplyQueue& QueueOf(Queue queue) { return queue == Queue::kExtended ? m_replyQueueEx : m_replyQueue; }
  static UINT MessageOf(Queue queue);
  // Posts the wake-up of `queue`; on failure the next Push or idle check
  // promises another.
  void Wake(Queue queue);

  std::atomic<HWND> m_window{nullptr};
  CriticalSection m_lock;
  tessaly::ReplyQueue m_replyQueue;
  tessaly::ReplyQueue m_replyQueueEx;
};
