// Progress over HTTP: cutting the value out of a device's answer, the value
// shown, and the polling loop against a scripted device on a virtual clock.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tests/upgrade/fake_worker.h"
#include "upgrade/progress_polling.h"
#include "upgrade/stream_protocol.h"

namespace tessaly {
namespace {

using upgrade_test::FakeControl;
using upgrade_test::RecordingSink;

// The key's first occurrence wins, and its value runs up to the earliest "<br>", stop character or
// end of text. With ';' as the stop, "process=5;6<br>" gives "5". A key followed at once by "<br>"
// gives an empty value, and so do a missing key and empty text.
TEST(ExtractAfterKey, CutsAtTheFirstBreakStopOrEnd) {
  EXPECT_EQ(ExtractAfterKey("process=37<br>", "process=", '\n'), "37");
  EXPECT_EQ(ExtractAfterKey("process=37\nprocess=40<br>", "process=", '\n'), "37");
  EXPECT_EQ(ExtractAfterKey("a process=99.9", "process=", '\n'), "99.9");
  EXPECT_EQ(ExtractAfterKey("process=<br>12", "process=", '\n'), "");
  EXPECT_EQ(ExtractAfterKey("process=5;6<br>", "process=", ';'), "5");
  EXPECT_EQ(ExtractAfterKey("progress=5", "process=", '\n'), "");
  EXPECT_EQ(ExtractAfterKey("", "process=", '\n'), "");
}

// The value is read as a leading integer: "99.9" stops at the dot as 99, a leading space is
// skipped, text that is not a number gives 0, and a number past the int range clamps to
// 2147483647. Only a missing "process=" gives no value, and a NUL ahead of the key hides it.
TEST(ReportedProgress, ReadsTheNumberAfterProcess) {
  EXPECT_EQ(ReportedProgress("process=37<br>"), 37);
  EXPECT_EQ(ReportedProgress("process=99.9"), 99);
  EXPECT_EQ(ReportedProgress("process=100<br>\r\n"), 100);
  EXPECT_EQ(ReportedProgress("process= 42\r\n"), 42);
  EXPECT_EQ(ReportedProgress("process=abc<br>"), 0);
  EXPECT_EQ(ReportedProgress("process=<br>"), 0);
  EXPECT_EQ(ReportedProgress("process=-5"), -5);
  EXPECT_EQ(ReportedProgress("process=99999999999999"), 2147483647);
  EXPECT_EQ(ReportedProgress("status=ok"), std::nullopt);
  EXPECT_EQ(ReportedProgress(""), std::nullopt);
  EXPECT_EQ(ReportedProgress(std::string("ok\0process=60", 13)), std::nullopt);
}

// The shown value is 50 plus half the reported value, rounded down: 37 gives 50 + 18 = 68 and 99
// gives 50 + 49 = 99. Anything from 100 up shows 100, and negatives show 50.
TEST(ShownProgress, ContinuesTheUploadsHalfAndEndsAt100) {
  EXPECT_EQ(ShownProgress(0), 50);
  EXPECT_EQ(ShownProgress(37), 68);
  EXPECT_EQ(ShownProgress(99), 99);
  EXPECT_EQ(ShownProgress(100), 100);
  EXPECT_EQ(ShownProgress(101), 100);
  EXPECT_EQ(ShownProgress(102), 100);  // past 100 is completion too
  EXPECT_EQ(ShownProgress(-30), 50);
}

TEST(ProgressQueryUrl, NamesTheAccountAndAsksForTheProcess) {
  EXPECT_EQ(ProgressQueryUrl("192.168.1.64", "80", "admin"),
            "http://192.168.1.64:80/vb.htm?setuser=admin&upgradeprocess");
}

// A device answering from a script of bodies; an entry without value is a
// failed request. The last entry repeats.
class ScriptedDevice : public HttpGetter {
 public:
  explicit ScriptedDevice(std::deque<std::optional<std::string>> bodies) : bodies_(std::move(bodies)) {}
  // Each call records its URL and credentials before answering, so failed requests are counted
  // too. An entry without a value returns false and leaves the response untouched. A body comes
  // behind the current status line and a blank line.
  bool HttpGet(const std::string& url, const std::string& credentials, HttpResponse& response) override {
    urls.push_back(url);
    this->credentials.push_back(credentials);
    const std::optional<std::string> body = bodies_.front();
    if (bodies_.size() > 1) bodies_.pop_front();
    if (!body) return false;
    response.header = status + "\r\n\r\n";
    response.body = *body;
    return true;
  }
  // The status line every answer carries; a test changes it to see how a non-200 answer is
  // treated.
  std::string status = "HTTP/1.1 200 OK";
  std::vector<std::string> urls;
  std::vector<std::string> credentials;

 private:
  std::deque<std::optional<std::string>> bodies_;
};

// The credential string is handed through as given, and the first poll test checks that it reaches
// the device unchanged.
int Poll(ScriptedDevice& device, FakeControl& control, RecordingSink& sink) {
  return PollUpgradeProgress(device, "http://d/vb.htm?setuser=admin&upgradeprocess", "YWTjpR44URSnuQ5=", control, sink);
}

// Trace: 0 shows 50 and 37 shows 68. The failed request and the body without "process=" show and
// trace nothing. 100 shows 100 and ends the poll, with a one-second pause after each of the five
// queries.
TEST(PollUpgradeProgress, MovesTheBarFrom50To100AndEndsAfterThePause) {
  ScriptedDevice device({"process=0<br>", "process=37<br>", std::nullopt, "no value here", "process=100<br>"});
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(Poll(device, control, sink), kStreamOk);
  EXPECT_EQ(sink.shown, (std::vector<int>{50, 68, 100}));
  EXPECT_EQ(control.pauses, std::vector<int>(5, 1000));
  EXPECT_EQ(control.traces, (std::vector<std::string>{"UPGRADE:0\r\n", "UPGRADE:37\r\n", "UPGRADE:100\r\n"}));
  EXPECT_EQ(device.credentials.front(), "YWTjpR44URSnuQ5=");
}

// 98 shows 99, and 102 ends the poll at 100 after the second query, so the third script entry is
// never asked for.
TEST(PollUpgradeProgress, ADeviceThatJumpsPast100Completes) {
  ScriptedDevice device({"process=98<br>", "process=102<br>", "process=102<br>"});
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(Poll(device, control, sink), kStreamOk);
  EXPECT_EQ(sink.shown, (std::vector<int>{99, 100}));
  EXPECT_EQ(device.urls.size(), 2u);
}

// Under a 401 status the body's 100 is ignored, so nothing is shown and the shortened give-up time
// ends the poll.
TEST(PollUpgradeProgress, AnotherStatusIsNoNews) {
  ScriptedDevice device({"process=100<br>"});
  device.status = "HTTP/1.1 401 Unauthorized";
  FakeControl control;
  control.timing.giveUpMs = 5000;
  RecordingSink sink;
  EXPECT_EQ(Poll(device, control, sink), kStreamProgressStalled);
  EXPECT_TRUE(sink.shown.empty());
}

TEST(PollUpgradeProgress, GivesUpWhenTheReportedValueStopsChanging) {
  // Stuck at 60: given up ten minutes after the value last changed.
  ScriptedDevice device({"process=10", "process=60"});
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(Poll(device, control, sink), kStreamProgressStalled);
  EXPECT_EQ(sink.shown.back(), 80);
  // The first query runs at time 0, and the change to 60 arrives at the second, one pause later at
  // 1000, so the give-up time is counted from there.
  EXPECT_EQ(control.now, 1000u + static_cast<std::uint64_t>(kUpgradeGiveUpMs));
}

// 20 shows 60 at time 0, and the failed requests after it change nothing, so the clock stops at
// exactly the give-up time.
TEST(PollUpgradeProgress, GivesUpOnADeviceThatStopsAnswering) {
  ScriptedDevice device({"process=20", std::nullopt});
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(Poll(device, control, sink), kStreamProgressStalled);
  EXPECT_EQ(sink.shown, (std::vector<int>{60}));
  EXPECT_EQ(control.now, static_cast<std::uint64_t>(kUpgradeGiveUpMs));
}

// Three pauses let three queries out before the stop. A control that is already stopped returns
// before any query, so the count stays at 3.
TEST(PollUpgradeProgress, EndsOnAStopRequest) {
  ScriptedDevice device({"process=20"});
  FakeControl control;
  control.stopAfterPauses = 3;
  RecordingSink sink;
  EXPECT_EQ(Poll(device, control, sink), kStreamStopped);
  EXPECT_EQ(device.urls.size(), 3u);

  FakeControl stopped;
  stopped.running = false;
  EXPECT_EQ(Poll(device, stopped, sink), kStreamStopped);
  EXPECT_EQ(device.urls.size(), 3u) << "no query once stopped";
}

}  // namespace
}  // namespace tessaly
