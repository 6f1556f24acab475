// A whole plan against the found devices: one verdict and one reason per
// row, the dry-run listing and the report, golden texts written from the
// documented formats.
#include "cli/plan_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "cli/plan_report.h"
#include "tests/cli/cli_test_devices.h"

namespace tessaly::cli {
namespace {

using namespace testing_devices;

// Builds a camera found by the New protocol from a search row, with its fields in the order
// DeviceFromRow reads them. Every camera made here shares the netmask, gateway, DNS, ports 80 and
// 554, and DHCP "Close". Only the name, address and MAC differ.
ConsoleDevice Camera(const wchar_t* name, const wchar_t* ip, const wchar_t* mac) {
  return DeviceFromRow({L"9", L"IPCAMERA", name, L"V1", ip, L"255.255.255.0", L"192.168.1.1", L"192.168.1.1", mac,
                        L"80", L"554", L"1", L"Close", L"300"},
                       DeviceProtocol::kNew, kFoundAt);
}

std::vector<ConsoleDevice> Site() {
  return {FrontDoor(),
          BackYard(),
          LobbyDome(),
          Camera(L"Side Gate", L"192.168.1.90", L"00:1A:2B:3C:4D:90"),
          Camera(L"Dock 1", L"192.168.1.101", L"00:1A:2B:3C:4D:A1"),
          Camera(L"Dock 2", L"192.168.1.102", L"00:1A:2B:3C:4D:A2"),
          Camera(L"Dock 3", L"192.168.1.103", L"00:1A:2B:3C:4D:A3")};
}

// Any file-level read error fails the test. Every row that has no password of its own gets "pw".
// When yes is true, it stands for the --yes switch, which answers the window's segment question
// with OK.
std::vector<PlanRowResult> Check(const std::string& planText, bool yes = false) {
  const PlanReadResult read = ReadPlan(planText);
  EXPECT_EQ(read.error, L"");
  PlanCheckOptions options;
  options.password = L"pw";
  options.yes = yes;
  return CheckPlan(read.plan, Site(), options);
}

constexpr char kPlan[] =
    "mac,ip,gateway,dhcp,http_port,password\n"
    "00:1A:2B:3C:4D:5E,192.168.1.164,,,,\n"
    "00-1a-2b-3c-4d-70,192.168.1.170,,off,,row-pw\n"
    "001A2B3C4D66,,,,80,\n"
    "00:1A:2B:3C:4D:99,192.168.1.199,,,,\n"
    "00:1A:2B:3C:4D:90,192.168.1.66,,,,\n"
    "00:1A:2B:3C:4D:AA,192.168.1.200,,,,\n"
    "00:1a:2b:3c:4d:aa,,,,,\n"
    "00:1A:2B:3C:4D:A1,192.168.1.150,,,,\n"
    "00:1A:2B:3C:4D:A2,192.168.1.150,,,,\n"
    "xyz,,,,,\n"
    "00:1A:2B:3C:4D:B0,192.168.1.300,,,,\n"
    "00:1A:2B:3C:4D:A3,,192.168.2.1,,,\n"
    "00:1A:2B:3C:4D:B1,1.2.3.4,,,,,extra\n";

TEST(PlanCheck, DryRunListsChangesAndOneReasonPerRefusedRow) {
  const std::vector<PlanRowResult> rows = Check(kPlan);
  const std::string expected =
      "line 2  00:1A:2B:3C:4D:5E  Front Door  would change\n"
      "    ip         192.168.1.64 -> 192.168.1.164\n"
      "line 3  00:1A:2B:3C:4D:70  Back \"Yard\", Gate  would change\n"
      "    ip         192.168.1.70 -> 192.168.1.170\n"
      "    dhcp       on -> off\n"
      "line 4  00:1A:2B:3C:4D:66  Lobby Dome  unchanged\n"
      "line 5  00:1A:2B:3C:4D:99  refused: no device with MAC 00:1A:2B:3C:4D:99 was found\n"
      "line 6  00:1A:2B:3C:4D:90  Side Gate  refused: the address 192.168.1.66 is in use by 001A2B3C4D66 (Lobby Dome)\n"
      "line 7  00:1A:2B:3C:4D:AA  refused: the MAC 00:1A:2B:3C:4D:AA is also on line 8\n"
      "line 8  00:1A:2B:3C:4D:AA  refused: the MAC 00:1A:2B:3C:4D:AA is also on line 7\n"
      "line 9  00:1A:2B:3C:4D:A1  Dock 1  refused: the address 192.168.1.150 is also planned on line 10\n"
      "line 10  00:1A:2B:3C:4D:A2  Dock 2  refused: the address 192.168.1.150 is also planned on line 9\n"
      "line 11  xyz  refused: mac 'xyz' is not a MAC address\n"
      "line 12  00:1A:2B:3C:4D:B0  refused: ip '192.168.1.300' is not a dotted IPv4 address\n"
      "line 13  00:1A:2B:3C:4D:A3  Dock 3  refused: IP address and gate way are not in the same network segment! are "
      "you sure modify? (--yes answers OK)\n"
      "line 14  00:1A:2B:3C:4D:B1  refused: the row has 7 fields, the header 6\n"
      "13 rows: 2 would change, 1 unchanged, 10 refused\n";
  EXPECT_EQ(FormatPlanResults(rows), expected);
  // The only failures are refused rows, and each of them carries kBadInput, so the batch status
  // stays kBadInput rather than collapsing to kFailure.
  EXPECT_EQ(BatchExitStatus(rows), ExitStatus::kBadInput);

  // What a real run needs from an accepted row.
  EXPECT_EQ(rows[0].password, L"pw");
  // A row's own password replaces the default "pw".
  EXPECT_EQ(rows[1].password, L"row-pw");
  // The route and target are what a later send uses. Here the target holds the parsed address and
  // DHCP switched off.
  EXPECT_EQ(rows[1].verdict.route, ModifyRoute::kUdpEx);
  EXPECT_EQ(rows[1].verdict.target.ip, *ParseIpv4(L"192.168.1.170"));
  EXPECT_FALSE(rows[1].verdict.target.dhcp);
}

TEST(PlanCheck, YesAcceptsTheSegmentQuestionAndNothingElse) {
  const std::vector<PlanRowResult> rows = Check(kPlan, true);
  EXPECT_EQ(rows[11].outcome, RowOutcome::kPlanned);
  EXPECT_EQ(rows[11].verdict.changes.size(), 1u);
  EXPECT_EQ(rows[4].outcome, RowOutcome::kRefused);
}

TEST(PlanCheck, AnAddressFreedByAnotherRowStillClashes) {
  // Swaps and moves onto an address another row frees are refused: rows go
  // out one by one, and the address is taken until its device has moved.
  const std::vector<PlanRowResult> rows = Check(
      "mac,ip\n"
      "00:1A:2B:3C:4D:A1,192.168.1.102\n"
      "00:1A:2B:3C:4D:A2,192.168.1.101\n");
  // Each row is checked against the addresses the devices hold now, so each row clashes with the
  // other row's current device.
  EXPECT_EQ(rows[0].message, L"the address 192.168.1.102 is in use by 00:1A:2B:3C:4D:A2 (Dock 2)");
  EXPECT_EQ(rows[1].message, L"the address 192.168.1.101 is in use by 00:1A:2B:3C:4D:A1 (Dock 1)");
}

// The report must keep a row's own password out of its text.
TEST(PlanCheck, ReportHoldsOldAndNewValuesOutcomeAndMessageButNoPassword) {
  std::vector<PlanRowResult> rows = Check(
      "mac,ip,dhcp,password\n"
      "00:1A:2B:3C:4D:5E,192.168.1.164,,\n"
      "00-1a-2b-3c-4d-70,192.168.1.170,off,row-pw\n"
      "00:1A:2B:3C:4D:99,192.168.1.199,,\n");
  // The real run's outcomes, as stage after stage fills them in.
  rows[0].outcome = RowOutcome::kDone;
  rows[1].outcome = RowOutcome::kFailed;
  rows[1].message = L"Password error!";
  rows[1].status = ExitStatus::kRefusedCredentials;
  // The report is CSV with CRLF record ends. The name containing quotes and a comma is quoted,
  // with its quotes doubled. An unplanned setting repeats its old value in the new column. The row
  // with no device found has an empty name and empty old values, and keeps only its planned new
  // IP.
  const std::string expected =
      "line,mac,name,old_ip,new_ip,old_netmask,new_netmask,old_gateway,new_gateway,old_dns,new_dns,old_dhcp,new_dhcp,"
      "old_http_port,new_http_port,old_rtsp_port,new_rtsp_port,outcome,message\r\n"
      "2,00:1A:2B:3C:4D:5E,Front Door,192.168.1.64,192.168.1.164,255.255.255.0,255.255.255.0,192.168.1.1,192.168.1.1,"
      "192.168.1.1,192.168.1.1,off,off,80,80,554,554,done,\r\n"
      "3,00:1A:2B:3C:4D:70,\"Back \"\"Yard\"\", Gate\",192.168.1.70,192.168.1.170,255.255.255.0,255.255.255.0,"
      "192.168.1.1,192.168.1.1,8.8.8.8,8.8.8.8,on,off,8080,8080,8080,8080,failed,Password error!\r\n"
      "4,00:1A:2B:3C:4D:99,,,192.168.1.199,,,,,,,,,,,,,refused,no device with MAC 00:1A:2B:3C:4D:99 was found\r\n";
  const std::string report = FormatPlanReportCsv(rows);
  EXPECT_EQ(report, expected);
  // The row password "row-pw" appears nowhere in the report.
  EXPECT_EQ(report.find("row-pw"), std::string::npos);
  // The same listing that served the dry run now shows the recorded outcome, with a failure's
  // message after a colon. The summary counts done, failed and refused instead of would change and
  // unchanged.
  EXPECT_EQ(FormatPlanResults(rows),
            "line 2  00:1A:2B:3C:4D:5E  Front Door  done\n"
            "    ip         192.168.1.64 -> 192.168.1.164\n"
            "line 3  00:1A:2B:3C:4D:70  Back \"Yard\", Gate  failed: Password error!\n"
            "    ip         192.168.1.70 -> 192.168.1.170\n"
            "    dhcp       on -> off\n"
            "line 4  00:1A:2B:3C:4D:99  refused: no device with MAC 00:1A:2B:3C:4D:99 was found\n"
            "3 rows: 1 done, 1 failed, 1 refused\n");
}

// The device as a new search would list it after `row` was applied, with
// `edit` departing from the plan.
ConsoleDevice MovedAs(const PlanRowResult& row, std::function<void(DeviceFields&)> edit = nullptr) {
  // The device starts as the one the row was checked against, so its MAC and name stay the same.
  ConsoleDevice moved = *row.device;
  // The texts are in setting order: ip, netmask, gateway, dns, dhcp, http_port, rtsp_port. Index 4
  // is skipped, because a found device reports DHCP as "Open" or "Close" rather than the plan's
  // on/off.
  const SettingTexts target = TextsOf(row.verdict.target);
  moved.fields.ip = target[0];
  moved.fields.netmask = target[1];
  moved.fields.gateway = target[2];
  moved.fields.dns = target[3];
  moved.fields.dhcp = row.verdict.target.dhcp ? L"Open" : L"Close";
  moved.fields.httpPort = target[5];
  moved.fields.rtspPort = target[6];
  // The edit runs last, so it can make the found device depart from the plan.
  if (edit) edit(moved.fields);
  return moved;
}

TEST(PlanCheck, ARealRunIsDoneOnlyWhereTheNewSearchShowsThePlan) {
  std::vector<PlanRowResult> rows = Check(
      "mac,ip,http_port\n"
      "00:1A:2B:3C:4D:5E,192.168.1.164,\n"     // sent, found as planned
      "00:1A:2B:3C:4D:90,192.168.1.190,\n"     // sent, not found again
      "00:1A:2B:3C:4D:A1,192.168.1.151,8081\n" // sent, found with the old port
      "00:1A:2B:3C:4D:A2,192.168.1.152,\n"     // sent, refused by the device
      "00:1A:2B:3C:4D:99,192.168.1.199,\n");   // refused before the run
  // The first four rows must be planned before they can be sent. The fifth is refused because no
  // device has MAC …:99.
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) ASSERT_EQ(rows[i].outcome, RowOutcome::kPlanned) << i;
  // A success text only records that the send went out. A row becomes done only after
  // ConfirmSentRows finds the device again as planned.
  RecordSendOutcome(rows[0], L"Modify Success", ExitStatus::kSuccess);
  RecordSendOutcome(rows[1], L"Modify Success", ExitStatus::kSuccess);
  RecordSendOutcome(rows[2], L"Modify Success", ExitStatus::kSuccess);
  // A refusal by the device marks the row failed and keeps the window's text and its status.
  RecordSendOutcome(rows[3], L"Password error!", ExitStatus::kRefusedCredentials);
  EXPECT_EQ(rows[3].outcome, RowOutcome::kFailed);

  // Side Gate (rows[1]) is missing from the new search. Dock 2 (rows[3]) is listed at its old
  // address, but that row has already failed.
  const std::vector<ConsoleDevice> foundAgain = {
      MovedAs(rows[0]), MovedAs(rows[2], [](DeviceFields& f) { f.httpPort = L"80"; }),
      MovedAs(rows[3], [](DeviceFields& f) { f.ip = L"192.168.1.102"; })};
  // Each row sent without failure is matched by MAC against the new search. A device that is
  // missing, or that differs in any planned setting, leaves the row not confirmed, with a message
  // naming what differed.
  ConfirmSentRows(rows, foundAgain);
  EXPECT_EQ(rows[0].outcome, RowOutcome::kDone);
  EXPECT_EQ(rows[0].message, L"Modify Success");
  EXPECT_EQ(rows[1].outcome, RowOutcome::kNotConfirmed);
  EXPECT_EQ(rows[1].message, L"the new search did not find the device");
  EXPECT_EQ(rows[2].outcome, RowOutcome::kNotConfirmed);
  EXPECT_EQ(rows[2].message, L"the new search found it, but its http_port is 80, not 8081");
  EXPECT_EQ(rows[3].outcome, RowOutcome::kFailed) << "a failed row stays failed";
  EXPECT_EQ(rows[3].message, L"Password error!");
  EXPECT_EQ(rows[4].outcome, RowOutcome::kRefused);
  // The rows carry different failure kinds (not confirmed, refused credentials, bad input), so the
  // batch falls back to kFailure.
  EXPECT_EQ(BatchExitStatus(rows), ExitStatus::kFailure);
}

TEST(PlanCheck, BatchExitStatus) {
  // Builds rows that carry only an outcome and a status, with every other field left default.
  const auto rowsWith = [](std::vector<std::pair<RowOutcome, ExitStatus>> outcomes) {
    std::vector<PlanRowResult> rows;
    for (const auto& [outcome, status] : outcomes) {
      rows.emplace_back();
      rows.back().outcome = outcome;
      rows.back().status = status;
    }
    return rows;
  };
  const ExitStatus ok = ExitStatus::kSuccess;
  // An empty batch has nothing that failed.
  EXPECT_EQ(BatchExitStatus({}), ok);
  // A done row and an unchanged row both count as success.
  EXPECT_EQ(BatchExitStatus(rowsWith({{RowOutcome::kDone, ok}, {RowOutcome::kUnchanged, ok}})), ok);
  EXPECT_EQ(BatchExitStatus(rowsWith({{RowOutcome::kPlanned, ok}, {RowOutcome::kRefused, ExitStatus::kBadInput}})),
            ExitStatus::kBadInput);
  // The same failure status on several rows stays that status.
  EXPECT_EQ(BatchExitStatus(rowsWith({{RowOutcome::kDone, ok},
                                      {RowOutcome::kFailed, ExitStatus::kRefusedCredentials},
                                      {RowOutcome::kFailed, ExitStatus::kRefusedCredentials}})),
            ExitStatus::kRefusedCredentials);
  // Two different failure statuses combine to kFailure.
  EXPECT_EQ(BatchExitStatus(rowsWith(
                {{RowOutcome::kFailed, ExitStatus::kNoAnswer}, {RowOutcome::kRefused, ExitStatus::kBadInput}})),
            ExitStatus::kFailure);
  // Not confirmed without a status of its own is a failure.
  EXPECT_EQ(BatchExitStatus(rowsWith({{RowOutcome::kNotConfirmed, ok}})), ExitStatus::kFailure);
}

}  // namespace
}  // namespace tessaly::cli
