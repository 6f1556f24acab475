// What a batch says about its plan: the listing for people (the dry run's
// output, and the real run's at its end), the report CSV for the record,
// and the batch's exit status.
#pragma once

#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/plan_check.h"

namespace tessaly::cli {

// One block per row in plan order: "line N  MAC  name  <outcome>", with
// the reason after refused, failed and not confirmed rows (and a hint to
// --yes after the segment question), then one line per changing setting,
// "    ip         192.168.1.64 -> 10.0.0.64"; last a count of rows per
// outcome. UTF-8, LF line ends.
std::string FormatPlanResults(const std::vector<PlanRowResult>& rows);

// The lines FormatPlanResults shows under a row, one per changing setting.
std::string FormatSettingChanges(const std::vector<SettingChange>& changes);

// The report: a header row, then one record per plan row with line, mac,
// name, old_ and new_ of every setting (ip, netmask, gateway, dns, dhcp,
// http_port, rtsp_port), outcome (OutcomeName) and message. Passwords are
// never written. UTF-8, CRLF line ends.
std::string FormatPlanReportCsv(const std::vector<PlanRowResult>& rows);

// 0 when every row is planned, unchanged or done; otherwise the status the
// rows that are not share, or 1 when they differ (CombineExitStatus).
ExitStatus BatchExitStatus(const std::vector<PlanRowResult>& rows);

}  // namespace tessaly::cli
