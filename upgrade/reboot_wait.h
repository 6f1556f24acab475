// Following a device's reboot by ping after its package has streamed: wait
// for it to drop off (plain stream, type codes 0 to 99), to come back (plain
// stream, other type codes) or while it keeps answering (ping-tracked
// stream). Each wait moves the bar from 50 towards 98 and ends with 100.
#pragma once

#include "upgrade/upgrade_sink.h"
#include "upgrade/worker_control.h"

namespace tessaly {

// The two probes of one device.
class ReachabilityProbe {
 public:
  virtual ~ReachabilityProbe() = default;
  // The first look after the grace time (the ICMP helper).
  virtual bool FirstLook() = 0;
  // Each later look (the raw echo).
  virtual bool Probe() = 0;
};

// The device takes the package and keeps answering a while before it drops
// off. After the grace time and the first look, while the last look
// answered: the bar moves 2 further (at most 98), a pause, another look.
// Once a look goes unanswered, 100 and a last pause: kStreamOk. Still
// answering after the give-up time: kStreamDeviceKeptAnswering.
int WaitForDeviceToStopAnswering(ReachabilityProbe& probe, WorkerControl& control, UpgradeSink& sink);

// The device drops off at once and comes back. After the grace time and the
// first look, while the last look went unanswered: the bar moves 3 further,
// a pause, another look. Reaching 98 (the sixteenth pass) shows 98 and
// holds before ending as if the device had answered. Then 100 and a last
// pause: kStreamOk.
int WaitForDeviceToAnswer(ReachabilityProbe& probe, WorkerControl& control, UpgradeSink& sink);

// After the grace time and the first look, while the device keeps answering:
// the bar moves 3 further, a pause, another look; at most sixteen passes,
// the last showing 98 and holding. No answer to the first look: no wait.
// Then 100 and a last pause: kStreamOk.
int WaitWhileDeviceAnswers(ReachabilityProbe& probe, WorkerControl& control, UpgradeSink& sink);

// Every wait ends with kStreamStopped as soon as a pause is cut short by a
// stop request.

}  // namespace tessaly
