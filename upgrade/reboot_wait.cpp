// The reboot waits, pass by pass.
#include "upgrade/reboot_wait.h"

#include <algorithm>

#include "upgrade/stream_protocol.h"

namespace tessaly {

namespace {

// Every wait starts the bar at 50 and stops stepping at 98. Only Finish shows 100.
constexpr int kWaitStart = 50;  // the bar after the upload
constexpr int kWaitCap = 98;
constexpr int kDone = 100;
constexpr int kDropOffStep = 2;
constexpr int kComeBackStep = 3;

// 100, then the last pause.
int Finish(WorkerControl& control, UpgradeSink& sink) {
  sink.ShowProgress(kDone);
  return control.Pause(control.Timing().finishHoldMs) ? kStreamOk : kStreamStopped;
}

// One pass of the waits that step by 3: true to go on probing; false when
// the bar reached 98 (shown and held) or a stop request came (`result` set).
bool StepTowardsCap(int& shown, WorkerControl& control, UpgradeSink& sink, int& result) {
  // Going up in steps of 3 from 50, passes 1 to 15 show 53 to 95. The sixteenth pass reaches 98
  // exactly and ends the stepping.
  shown += kComeBackStep;
  if (shown >= kWaitCap) {
    shown = kWaitCap;
    sink.ShowProgress(shown);
    // Reaching the cap counts as success (kStreamOk) unless the hold is cut short by a stop
    // request.
    result = control.Pause(control.Timing().reachedHoldMs) ? kStreamOk : kStreamStopped;
    return false;
  }
  sink.ShowProgress(shown);
  if (!control.Pause(control.Timing().probePassMs)) {
    result = kStreamStopped;
    return false;
  }
  return true;
}

}  // namespace

int WaitForDeviceToStopAnswering(ReachabilityProbe& probe, WorkerControl& control, UpgradeSink& sink) {
  if (!control.Pause(control.Timing().graceMs)) return kStreamStopped;
  // The give-up time is counted from after the grace pause.
  const std::uint64_t start = control.NowMs();
  int shown = kWaitStart;
  bool answered = probe.FirstLook();
  while (answered) {
    // After 24 passes the bar stays at 98 until the device stops answering or the give-up time
    // runs out.
    shown = std::min(shown + kDropOffStep, kWaitCap);
    sink.ShowProgress(shown);
    if (!control.Pause(control.Timing().probePassMs)) return kStreamStopped;
    if (control.NowMs() - start >= static_cast<std::uint64_t>(control.Timing().giveUpMs)) {
      return kStreamDeviceKeptAnswering;
    }
    answered = probe.Probe();
  }
  return Finish(control, sink);
}

int WaitForDeviceToAnswer(ReachabilityProbe& probe, WorkerControl& control, UpgradeSink& sink) {
  if (!control.Pause(control.Timing().graceMs)) return kStreamStopped;
  int shown = kWaitStart;
  bool answered = probe.FirstLook();
  int result = kStreamOk;
  while (!answered) {
    if (!StepTowardsCap(shown, control, sink, result)) break;
    answered = probe.Probe();
  }
  // `result` is still kStreamOk both when the device answered and when the bar reached its cap.
  // Only a stop request skips Finish.
  return result == kStreamOk ? Finish(control, sink) : result;
}

int WaitWhileDeviceAnswers(ReachabilityProbe& probe, WorkerControl& control, UpgradeSink& sink) {
  if (!control.Pause(control.Timing().graceMs)) return kStreamStopped;
  int shown = kWaitStart;
  bool answered = probe.FirstLook();
  int result = kStreamOk;
  while (answered) {
    if (!StepTowardsCap(shown, control, sink, result)) break;
    answered = probe.Probe();
  }
  return result == kStreamOk ? Finish(control, sink) : result;
}

}  // namespace tessaly
