// Test doubles for the portable upgrade code: a worker control with a
// virtual clock that records every pause, and a sink that records what the
// panel would show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "upgrade/upgrade_sink.h"
#include "upgrade/worker_control.h"

namespace upgrade_test {

class FakeControl : public tessaly::WorkerControl {
 public:
  bool Running() const override { return running; }
  bool Pause(int ms) override {
    pauses.push_back(ms);
    now += static_cast<std::uint64_t>(ms);
    if (stopAfterPauses >= 0 && static_cast<int>(pauses.size()) >= stopAfterPauses) running = false;
    return running;
  }
  std::uint64_t NowMs() const override { return now; }
  void Trace(const std::string& line) override { traces.push_back(line); }
  const tessaly::UpgradeTiming& Timing() const override { return timing; }

  tessaly::UpgradeTiming timing;
  bool running = true;
  int stopAfterPauses = -1;  // the pause that is cut short by a stop request
  std::uint64_t now = 0;
  std::vector<int> pauses;
  std::vector<std::string> traces;
};

class RecordingSink : public tessaly::UpgradeSink {
 public:
  void UpgradeStarted() override { ++started; }
  void ShowProgress(int percent) override { shown.push_back(percent); }
  void Finish(const tessaly::UpgradeOutcome& outcome) override { outcomes.push_back(outcome); }

  int started = 0;
  std::vector<int> shown;
  std::vector<tessaly::UpgradeOutcome> outcomes;
};

}  // namespace upgrade_test
