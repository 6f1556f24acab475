// The reboot waits pass by pass on a virtual clock: which looks are taken,
// what the bar shows, how long each pause is, and where each wait ends.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "tests/upgrade/fake_worker.h"
#include "upgrade/reboot_wait.h"
#include "upgrade/stream_protocol.h"

namespace tessaly {
namespace {

using upgrade_test::FakeControl;
using upgrade_test::RecordingSink;

// Answers from a script: the first look, then each probe; when the script
// runs out, the last answer repeats.
class ScriptedProbe : public ReachabilityProbe {
 public:
  explicit ScriptedProbe(std::deque<bool> answers) : answers_(std::move(answers)) {}
  // The first look and the probes draw from the one script but are counted apart, so the first
  // answer always goes to the first look.
  bool FirstLook() override {
    ++firstLooks;
    return Next();
  }
  bool Probe() override {
    ++probes;
    return Next();
  }
  int firstLooks = 0;
  int probes = 0;

 private:
  // The front answer is copied and removed only while more than one remains, so the last answer
  // repeats for any number of calls.
  bool Next() {
    const bool answer = answers_.front();
    if (answers_.size() > 1) answers_.pop_front();
    return answer;
  }
  std::deque<bool> answers_;
};

std::vector<int> Repeat(int value, int times) { return std::vector<int>(static_cast<std::size_t>(times), value); }

// Builds expected pause lists; for example, Join({{5000}, Repeat(1000, 15)}) is 5000 followed by
// fifteen 1000s.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const std::vector<int>& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The first look and two probes answer, each moving the bar up 2 from 50 (52, 54, 56). The third
// probe's silence jumps it to 100. The pauses are one 5-second pause, then one-second ones.
TEST(WaitForDeviceToStopAnswering, StepsBy2WhileTheDeviceAnswers) {
  ScriptedProbe probe({true, true, true, false});
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(WaitForDeviceToStopAnswering(probe, control, sink), kStreamOk);
  EXPECT_EQ(probe.firstLooks, 1);
  EXPECT_EQ(probe.probes, 3);
  EXPECT_EQ(sink.shown, (std::vector<int>{52, 54, 56, 100}));
  EXPECT_EQ(control.pauses, (std::vector<int>{5000, 1000, 1000, 1000, 1000}));
}

// A first look without an answer skips the probes and shows 100 at once.
TEST(WaitForDeviceToStopAnswering, NoWaitWhenTheDeviceIsAlreadyGone) {
  ScriptedProbe probe({false});
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(WaitForDeviceToStopAnswering(probe, control, sink), kStreamOk);
  EXPECT_EQ(probe.probes, 0);
  EXPECT_EQ(sink.shown, (std::vector<int>{100}));
}

TEST(WaitForDeviceToStopAnswering, GivesUpOnADeviceThatNeverDropsOff) {
  ScriptedProbe probe({true});
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(WaitForDeviceToStopAnswering(probe, control, sink), kStreamDeviceKeptAnswering);
  // The bar stops at 98 and the worker probes once a second until the
  // ten-minute give-up time has passed.
  EXPECT_EQ(sink.shown.back(), 98);
  // The opening 5-second pause lies outside the give-up time. One-second pauses over that time
  // leave room for giveUp/1000 - 1 probes after the first look.
  EXPECT_EQ(control.now - 5000, static_cast<std::uint64_t>(kUpgradeGiveUpMs));
  EXPECT_EQ(probe.probes, kUpgradeGiveUpMs / 1000 - 1);
}

// Sixteen unanswered looks move the bar up 3 each, 50 + 3 x 16 = 98. The bar then holds at 98
// through a 5-second pause before 100 and a last one-second pause.
TEST(WaitForDeviceToAnswer, SixteenPassesThen98AndTheHold) {
  ScriptedProbe probe({false});
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(WaitForDeviceToAnswer(probe, control, sink), kStreamOk);
  EXPECT_EQ(probe.firstLooks + probe.probes, 16);
  EXPECT_EQ(sink.shown, (std::vector<int>{53, 56, 59, 62, 65, 68, 71, 74, 77, 80, 83, 86, 89, 92, 95, 98, 100}));
  EXPECT_EQ(control.pauses, Join({{5000}, Repeat(1000, 15), {5000, 1000}}));
}

// The third look answers, so after 53 and 56 the bar goes to 100 without the 5-second hold at 98.
TEST(WaitForDeviceToAnswer, EndsWhenTheDeviceComesBack) {
  ScriptedProbe probe({false, false, true});
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(WaitForDeviceToAnswer(probe, control, sink), kStreamOk);
  EXPECT_EQ(sink.shown, (std::vector<int>{53, 56, 100}));
  EXPECT_EQ(control.pauses, (std::vector<int>{5000, 1000, 1000, 1000}));
}

// A device that keeps answering gets the same bounded run: sixteen steps with 98 at index 15, the
// hold, then 100.
TEST(WaitWhileDeviceAnswers, BoundedToSixteenPasses) {
  ScriptedProbe probe({true});
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(WaitWhileDeviceAnswers(probe, control, sink), kStreamOk);
  EXPECT_EQ(sink.shown.size(), 17u);
  EXPECT_EQ(sink.shown[15], 98);
  EXPECT_EQ(sink.shown.back(), 100);
  EXPECT_EQ(control.pauses, Join({{5000}, Repeat(1000, 15), {5000, 1000}}));
}

TEST(WaitWhileDeviceAnswers, EndsAsSoonAsAProbeFailsAndSkipsTheWaitWithoutAFirstAnswer) {
  {
    ScriptedProbe probe({true, true, false});
    FakeControl control;
    RecordingSink sink;
    EXPECT_EQ(WaitWhileDeviceAnswers(probe, control, sink), kStreamOk);
    EXPECT_EQ(sink.shown, (std::vector<int>{53, 56, 100}));
  }
  {
    ScriptedProbe probe({false});
    FakeControl control;
    RecordingSink sink;
    EXPECT_EQ(WaitWhileDeviceAnswers(probe, control, sink), kStreamOk);
    // The first look got no answer, so no probe is sent, yet both the 5-second and the one-second
    // pause are still taken.
    EXPECT_EQ(probe.probes, 0);
    EXPECT_EQ(sink.shown, (std::vector<int>{100}));
    EXPECT_EQ(control.pauses, (std::vector<int>{5000, 1000}));
  }
}

// Each case cuts the wait at its given pause. The wait must then return stopped, having taken
// exactly that many pauses and shown only what came before the cut. In "grace" the first pause
// comes before any look. In "hold at 98" pause 17 is the hold, so 100 never shows. In "last pause"
// 100 is already shown.
TEST(RebootWaits, AStopRequestEndsEveryWaitAtThePauseItCuts) {
  using Wait = int (*)(ReachabilityProbe&, WorkerControl&, UpgradeSink&);
  struct Case {
    const char* name;
    Wait wait;
    bool answers;
    int stopAtPause;
    std::vector<int> shown;
  } cases[] = {
      {"grace", &WaitWhileDeviceAnswers, true, 1, {}},
      {"drop-off pass", &WaitForDeviceToStopAnswering, true, 2, {52}},
      {"come-back pass", &WaitForDeviceToAnswer, false, 3, {53, 56}},
      {"hold at 98",
       &WaitForDeviceToAnswer,
       false,
       17,
       {53, 56, 59, 62, 65, 68, 71, 74, 77, 80, 83, 86, 89, 92, 95, 98}},
      {"last pause", &WaitForDeviceToStopAnswering, false, 2, {100}},
  };
  for (const Case& c : cases) {
    ScriptedProbe probe({c.answers});
    FakeControl control;
    control.stopAfterPauses = c.stopAtPause;
    RecordingSink sink;
    EXPECT_EQ(c.wait(probe, control, sink), kStreamStopped) << c.name;
    EXPECT_EQ(static_cast<int>(control.pauses.size()), c.stopAtPause) << c.name;
    EXPECT_EQ(sink.shown, c.shown) << c.name;
  }
}

}  // namespace
}  // namespace tessaly
