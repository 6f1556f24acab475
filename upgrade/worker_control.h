// What a running upgrade worker asks of the engine that runs it: whether to
// go on, paced waits that end early when told to stop, a clock, the debugger
// trace and the waits' lengths.
#pragma once

#include <cstdint>
#include <string>

#include "upgrade/upgrade_timing.h"

namespace tessaly {

class WorkerControl {
 public:
  virtual ~WorkerControl() = default;
  // False once the worker has been asked to stop (the panel is closing).
  virtual bool Running() const = 0;
  // Waits `ms` milliseconds; false (at once) when asked to stop meanwhile.
  virtual bool Pause(int ms) = 0;
  // A monotonic millisecond clock.
  virtual std::uint64_t NowMs() const = 0;
  // One line to the debugger output, as given (line end included).
  virtual void Trace(const std::string& line) = 0;
  virtual const UpgradeTiming& Timing() const = 0;
};

}  // namespace tessaly
