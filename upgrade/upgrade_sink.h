// What an upgrade reports while it runs, and how it ends: the small
// interface between an upgrade engine, which knows no window, and whoever
// shows the upgrade (the upgrade panel, a test's recorder).
#pragma once

#include <string>

namespace tessaly {

// What the panel resets when an upgrade ends.
struct PanelReset {
  bool clearUpgrading = false;        // the main window's m_bUpgrading = 0
  bool clearBusy = false;             // the main window's m_bUpgradeBusy = 0
  bool clearPathAndPassword = false;  // empty both fields, members and controls
  bool barToZero = false;             // the bar at 0; otherwise it keeps its last value
  bool clearPassword = false;         // empty the password alone (a refused login)
  bool clearPath = false;             // empty the path alone (a path the library cannot take)
};

enum class MessageOrder { kMessageFirst, kResetFirst };

struct UpgradeOutcome {
  int result = 0;  // 0 success; otherwise the transport's failure code
  PanelReset reset;
  std::wstring message;  // one message box; none when empty
  MessageOrder order = MessageOrder::kResetFirst;
};

// Called on the upgrade's worker thread. An implementation may block until
// the user interface has applied the call; it must not call back into the
// engine that is running the worker.
class UpgradeSink {
 public:
  virtual ~UpgradeSink() = default;
  // The transport has begun working on the device (m_bUpgrading = 1).
  virtual void UpgradeStarted() = 0;
  // A new value 0 to 100 for the bar, shown in its active look.
  virtual void ShowProgress(int percent) = 0;
  // The upgrade has ended; the last call of a job.
  virtual void Finish(const UpgradeOutcome& outcome) = 0;
  // A library transport's login has been answered (the device SDK path):
  // the panel takes up what was typed meanwhile before it goes on.
  virtual void LoginAnswered(bool accepted) { (void)accepted; }
  // The bar goes back to its idle look (the KEL path, at 100 or at the
  // update's end).
  virtual void ShowIdleProgress() {}
};

}  // namespace tessaly
