// What each library makes of its session's notices: the device SDK's events
// and progress values, QV_NET_SetWaitTime's meaning, and the KEL library's
// progress records, messages and result codes.
#include <gtest/gtest.h>

#include "devlibs/kel/core/kel_reports.h"
#include "devlibs/sdk/core/sdk_events.h"
#include "devlibs/sdk/core/sdk_wait_times.h"

namespace {

using namespace tessaly;
using devlink::LinkNotice;
using devlink::NoticeKind;

// A notice with only its kind and progress values set; every other field keeps what LinkNotice
// starts with.
LinkNotice Notice(NoticeKind kind, std::uint64_t done = 0, std::uint64_t total = 0, int percent = 0) {
  LinkNotice n;
  n.kind = kind;
  n.done = done;
  n.total = total;
  n.percent = percent;
  return n;
}

// The events of a whole session, as code:percent texts.
std::vector<std::string> SdkTrace(bool installReports, const std::vector<LinkNotice>& notices) {
  sdk::SdkEventMapper mapper(installReports);
  std::vector<std::string> trace;
  for (const LinkNotice& n : notices) {
    for (const sdk::SdkEventCall& call : mapper.Map(n)) {
      std::string text = std::to_string(static_cast<int>(call.code));
      // Only progress events carry a percent, so other codes are written bare.
      if (call.code == sdk::SdkEvent::kUpgradeProgress) text += ":" + std::to_string(call.percent);
      trace.push_back(text);
    }
  }
  return trace;
}

const std::vector<LinkNotice> kUpgradeSession = {
    Notice(NoticeKind::kLoginAccepted),
    Notice(NoticeKind::kUpgradeAccepted),
    Notice(NoticeKind::kTransferProgress, 1, 300),    // 0 percent: no second 0
    Notice(NoticeKind::kTransferProgress, 120, 300),
    Notice(NoticeKind::kTransferProgress, 121, 300),  // the same percent again: nothing
    Notice(NoticeKind::kTransferProgress, 300, 300),
    Notice(NoticeKind::kInstallProgress, 0, 0, 40),
    Notice(NoticeKind::kInstallProgress, 0, 0, 100),
    Notice(NoticeKind::kUpgradeFinished),
    Notice(NoticeKind::kLinkLost),
};

TEST(SdkEvents, TransferCountsToHundredWithoutInstallReports) {
  // Without install reports, the transfer alone runs from 0 to 100. Acceptance already sent 0, and
  // 1/300 rounds down to 0, so it sends nothing. 120/300 is 40, and 121/300 is 40 again, which
  // sends nothing. Install progress sends nothing. The finish is 1281 and the lost link is 2.
  EXPECT_EQ(SdkTrace(false, kUpgradeSession),
            (std::vector<std::string>{"1536", "1280:0", "1280:40", "1280:100", "1281", "2"}));
}

TEST(SdkEvents, WithInstallReportsTransferIsTheFirstHalf) {
  // With install reports, transfer percent is halved and install fills the second half. 120/300
  // gives 20 and 300/300 gives 50. Install 40 gives 50 + 20 = 70, and install 100 gives 100.
  EXPECT_EQ(SdkTrace(true, kUpgradeSession),
            (std::vector<std::string>{"1536", "1280:0", "1280:20", "1280:50", "1280:70", "1280:100", "1281", "2"}));
}

TEST(SdkEvents, RefusalsAndFailuresAre1282AndEachUpgradeStartsAtZero) {
  EXPECT_EQ(SdkTrace(false, {Notice(NoticeKind::kLoginRefused)}), std::vector<std::string>{"1537"});
  // The second acceptance sends 1280:0 again after 50 was sent, so the last percent starts over
  // with each upgrade. The server event adds nothing.
  EXPECT_EQ(SdkTrace(false, {Notice(NoticeKind::kLoginAccepted), Notice(NoticeKind::kUpgradeRefused),
                             Notice(NoticeKind::kUpgradeAccepted), Notice(NoticeKind::kTransferProgress, 50, 100),
                             Notice(NoticeKind::kUpgradeFailed), Notice(NoticeKind::kUpgradeAccepted),
                             Notice(NoticeKind::kServerEvent)}),
            (std::vector<std::string>{"1536", "1282", "1280:0", "1280:50", "1282", "1280:0"}));
}

TEST(SdkWaitTimes, ProgramValuesAndBounds) {
  struct Case {
    std::int32_t first, second, third;
    std::uint32_t connectMs, retries, answerMs;
  };
  // In these cases seconds become milliseconds, out-of-range seconds fall back to the 5000 and
  // 10000 defaults, and retries are held within 0 to 3 rather than reset.
  const Case cases[] = {
      {5, 0, 10, 5000, 0, 10000},   // what the program passes
      {1, 3, 60, 1000, 3, 60000},
      {0, -1, 0, 5000, 0, 10000},   // 0 or less: the defaults
      {61, 9, 61, 5000, 3, 10000},  // beyond the ranges
      {-5, 2, -1, 5000, 2, 10000},
  };
  for (const Case& c : cases) {
    const sdk::SdkWaitTimes t = sdk::MakeSdkWaitTimes(c.first, c.second, c.third);
    EXPECT_EQ(t.connectMs, c.connectMs) << c.first;
    EXPECT_EQ(t.connectRetries, c.retries) << c.second;
    EXPECT_EQ(t.answerMs, c.answerMs) << c.third;
  }
}

std::vector<std::string> KelTrace(const std::vector<LinkNotice>& notices) {
  kel::KelProgressMapper mapper;
  std::vector<std::string> trace;
  for (const LinkNotice& n : notices) {
    for (const kel::KelProgressCall& call : mapper.Map(n)) {
      trace.push_back(std::to_string(call.percent) + (call.ended ? " end" : "") +
                      (call.result != 0 ? " " + std::to_string(call.result) : ""));
    }
  }
  return trace;
}

TEST(KelProgress, TransferToNinetyInstallToNinetyNineHundredOnlyWithTheEnd) {
  // Transfer scales to 90 and install adds up to 9. 120/300 is 40 percent of the transfer, giving
  // 36, and 300/300 gives 90. Install 40 gives 93 and install 100 gives 99. Only the finish gives
  // 100, together with the end. Login and the lost link give no record.
  EXPECT_EQ(KelTrace(kUpgradeSession),
            (std::vector<std::string>{"0", "36", "90", "93", "99", "100 end"}));
}

TEST(KelProgress, FailureEndsAtTheLastPercentWithItsResult) {
  LinkNotice failed = Notice(NoticeKind::kUpgradeFailed);
  failed.upgradeFailure = devlink::UpgradeFailure::kLinkLost;
  LinkNotice unreadable = Notice(NoticeKind::kUpgradeFailed);
  unreadable.upgradeFailure = devlink::UpgradeFailure::kPackageUnreadable;
  // The failure ends at the last percent sent, 45 for half the transfer, and carries the failure's
  // result. The lost link after that end adds nothing.
  EXPECT_EQ(KelTrace({Notice(NoticeKind::kUpgradeAccepted), Notice(NoticeKind::kTransferProgress, 50, 100), failed,
                      Notice(NoticeKind::kLinkLost)}),
            (std::vector<std::string>{"0", "45", "45 end -12"}));
  // A failure before any transfer ends at 0, and the finish after the end adds nothing.
  EXPECT_EQ(KelTrace({Notice(NoticeKind::kUpgradeAccepted), unreadable, Notice(NoticeKind::kUpgradeFinished)}),
            (std::vector<std::string>{"0", "0 end -6"}));
  EXPECT_TRUE(KelTrace({Notice(NoticeKind::kUpgradeRefused), Notice(NoticeKind::kTransferProgress, 1, 2)}).empty())
      << "a refused update reports no progress: KELNET_UpdateServer already said no";
}

TEST(KelMessages, DeviceEventsAndTheLostConnection) {
  LinkNotice event = Notice(NoticeKind::kServerEvent);
  // A device event passes through: its code becomes the message, and its params and text are kept
  // unchanged.
  event.event = devlink::ServerEvent{2, 30, -1, "restart"};
  const std::optional<kel::KelMessageCall> fromDevice = kel::KelMessageFor(event);
  ASSERT_TRUE(fromDevice.has_value());
  EXPECT_EQ(fromDevice->message, 2);
  EXPECT_EQ(fromDevice->param1, 30);
  EXPECT_EQ(fromDevice->param2, -1);
  EXPECT_EQ(fromDevice->text, "restart");

  LinkNotice lost = Notice(NoticeKind::kLinkLost);
  // A lost link gives the library's own connection-lost message, here with param1 1 for kReboot.
  lost.linkEnd = devlink::LinkEnd::kReboot;
  const std::optional<kel::KelMessageCall> fromLibrary = kel::KelMessageFor(lost);
  ASSERT_TRUE(fromLibrary.has_value());
  EXPECT_EQ(fromLibrary->message, kel::kKelMessageConnectionLost);
  EXPECT_EQ(fromLibrary->param1, 1);

  // A server info notice gives no message.
  EXPECT_FALSE(kel::KelMessageFor(Notice(NoticeKind::kServerInfo)).has_value());
  // Busy refusals stay busy, while a package that is too large becomes a plain refusal.
  EXPECT_EQ(kel::RefusalResult(devlink::UpgradeFailure::kBusy), kel::KelResult::kBusy);
  EXPECT_EQ(kel::RefusalResult(devlink::UpgradeFailure::kTooLarge), kel::KelResult::kRefused);
}

}  // namespace
