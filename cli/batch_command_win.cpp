// batch: the plan read and judged against one search, then (unless a dry
// run) the accepted rows sent one by one, a second search to confirm them,
// the listing of every row and the report.
#include <algorithm>

#include "cli/command_support_win.h"
#include "cli/console_commands_win.h"
#include "cli/console_io_win.h"
#include "cli/console_modify_win.h"
#include "cli/plan_check.h"
#include "cli/plan_reader.h"
#include "cli/plan_report.h"

namespace tessaly::cli {

namespace {

// Whether every row that was sent shows its plan in `devices` already: the
// confirming search need not wait longer.
bool AllSentRowsShown(const std::vector<PlanRowResult>& rows, const std::vector<ConsoleDevice>& devices) {
  return std::all_of(rows.begin(), rows.end(), [&](const PlanRowResult& row) {
    if (row.outcome != RowOutcome::kPlanned) return true;
    DeviceSelector selector;
    selector.mac = ParseMac(row.mac);
    const ConsoleDevice* device = FindDevice(devices, selector);
    return device != nullptr && SettingsDifference(*device, row.verdict.target).empty();
  });
}

}  // namespace

ExitStatus RunBatchCommand(const BatchCommand& command) {
  const std::optional<std::wstring> password = CommandPassword(command.credentials);
  if (!password) return ExitStatus::kBadInput;
  const std::optional<std::string> bytes = ReadFileBytes(command.planFile, kMaxPlanBytes);
  if (!bytes) return Fail(L"Cannot read the plan " + command.planFile, ExitStatus::kBadInput);
  const PlanReadResult plan = ReadPlan(*bytes);
  if (!plan.error.empty()) return Fail(command.planFile + L": " + plan.error, ExitStatus::kBadInput);

  DeviceSearch search(ModeOf(command.search));
  if (!search.Start()) return Fail(L"The search could not start its receivers", ExitStatus::kFailure);
  const std::wstring& user = command.credentials.user;
  const std::vector<ConsoleDevice> found = search.Run(command.search.seconds, user, *password);
  std::vector<PlanRowResult> rows = CheckPlan(plan.plan, found, PlanCheckOptions{user, *password, command.yes});

  if (!command.dryRun) {
    ConsoleModify modify(search.mode(), search.primarySockets(), search.extendedSockets());
    bool sent = false;
    for (PlanRowResult& row : rows) {
      if (row.outcome != RowOutcome::kPlanned) continue;
      const SendOutcome outcome = modify.Send(*row.device, row.verdict, user, row.password, command.yes);
      RecordSendOutcome(row, outcome.text, outcome.status);
      StandardError().Line(L"line " + std::to_wstring(row.line) + L"  " + row.mac + L"  " + outcome.text);
      sent = true;
    }
    if (sent) {
      const std::vector<ConsoleDevice> foundAgain =
          search.Run(command.search.seconds, user, *password,
                     [&](const std::vector<ConsoleDevice>& devices) { return AllSentRowsShown(rows, devices); });
      ConfirmSentRows(rows, foundAgain);
    }
  }

  StandardOutput().Write(FormatPlanResults(rows));
  ExitStatus status = BatchExitStatus(rows);
  if (command.reportFile && !WriteFileBytes(*command.reportFile, FormatPlanReportCsv(rows))) {
    status = CombineExitStatus(status, Fail(L"Cannot write the report " + *command.reportFile, ExitStatus::kFailure));
  }
  return status;
}

}  // namespace tessaly::cli
