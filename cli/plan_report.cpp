// Plan listings, report CSV and batch exit status.
#include "cli/plan_report.h"

#include <algorithm>
#include <iterator>

#include "cli/csv_text.h"
#include "cli/utf8_text.h"

namespace tessaly::cli {

namespace {

// Setting names are padded to this width so values line up: ip becomes ip and nine spaces; a
// longer name is kept whole.
constexpr std::size_t kSettingNameWidth = 11;

// The order in which the summary counts outcomes, whatever the rows' order.
constexpr RowOutcome kOutcomeOrder[] = {RowOutcome::kPlanned,      RowOutcome::kUnchanged, RowOutcome::kDone,
                                        RowOutcome::kNotConfirmed, RowOutcome::kFailed,    RowOutcome::kRefused};

// Words for people; OutcomeName gives the report's names.
const char* OutcomeWords(RowOutcome outcome) {
  switch (outcome) {
    case RowOutcome::kPlanned: return "would change";
    case RowOutcome::kUnchanged: return "unchanged";
    case RowOutcome::kRefused: return "refused";
    case RowOutcome::kDone: return "done";
    case RowOutcome::kFailed: return "failed";
    case RowOutcome::kNotConfirmed: return "not confirmed";
  }
  return "";
}

// Planned counts as success because a dry run ends with its rows still planned.
bool Succeeded(RowOutcome outcome) {
  return outcome == RowOutcome::kPlanned || outcome == RowOutcome::kUnchanged || outcome == RowOutcome::kDone;
}

std::string RowHeading(const PlanRowResult& row) {
  std::string text = "line " + std::to_string(row.line) + "  " + WideToUtf8(row.mac);
  if (row.device && !row.device->fields.name.empty()) text += "  " + WideToUtf8(row.device->fields.name);
  text += std::string("  ") + OutcomeWords(row.outcome);
  if (!row.message.empty()) text += ": " + WideToUtf8(row.message);
  // The hint appears only when the refusal came from a verdict that an OK to the segment question
  // would lift.
  if (row.outcome == RowOutcome::kRefused && row.verdict.needsYes) text += " (--yes answers OK)";
  return text + "\n";
}

std::string ChangeLine(const SettingChange& change) {
  std::string name = SettingName(change.setting);
  name.resize(std::max(name.size(), kSettingNameWidth), ' ');
  // An empty old text prints as (not shown) instead of nothing.
  const std::string before = change.oldText.empty() ? "(not shown)" : WideToUtf8(change.oldText);
  return "    " + name + before + " -> " + WideToUtf8(change.newText) + "\n";
}

}  // namespace

std::string FormatPlanResults(const std::vector<PlanRowResult>& rows) {
  std::string out;
  std::size_t counts[std::size(kOutcomeOrder)] = {};
  for (const PlanRowResult& row : rows) {
    out += RowHeading(row);
    // Refused and unchanged rows have nothing to send, so only the other rows list their changes.
    if (row.outcome != RowOutcome::kRefused && row.outcome != RowOutcome::kUnchanged) {
      out += FormatSettingChanges(row.verdict.changes);
    }
    // Adding the comparison's bool counts each row under its one outcome.
    for (std::size_t i = 0; i < std::size(kOutcomeOrder); ++i) counts[i] += row.outcome == kOutcomeOrder[i];
  }
  // Outcomes with no rows are left out: three rows, two planned and one refused, give "3 rows: 2
  // would change, 1 refused".
  std::string summary = std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows");
  const char* separator = ": ";
  for (std::size_t i = 0; i < std::size(kOutcomeOrder); ++i) {
    if (counts[i] == 0) continue;
    summary += separator + std::to_string(counts[i]) + " " + OutcomeWords(kOutcomeOrder[i]);
    separator = ", ";
  }
  return out + summary + "\n";
}

std::string FormatSettingChanges(const std::vector<SettingChange>& changes) {
  std::string out;
  for (const SettingChange& change : changes) out += ChangeLine(change);
  return out;
}

std::string FormatPlanReportCsv(const std::vector<PlanRowResult>& rows) {
  // Three leading fields, an old_ and new_ pair per setting, then outcome and message; no password
  // field is ever added.
  std::vector<std::string> fields = {"line", "mac", "name"};
  for (Setting s : kSettings) {
    fields.push_back(std::string("old_") + SettingName(s));
    fields.push_back(std::string("new_") + SettingName(s));
  }
  fields.insert(fields.end(), {"outcome", "message"});
  std::string out = CsvRecord(fields);
  for (const PlanRowResult& row : rows) {
    // A row without a found device has an empty name.
    fields = {std::to_string(row.line), WideToUtf8(row.mac), row.device ? WideToUtf8(row.device->fields.name) : ""};
    for (std::size_t i = 0; i < kSettingCount; ++i) {
      fields.push_back(WideToUtf8(row.oldSettings[i]));
      fields.push_back(WideToUtf8(row.newSettings[i]));
    }
    fields.push_back(OutcomeName(row.outcome));
    fields.push_back(WideToUtf8(row.message));
    out += CsvRecord(fields);
  }
  return out;
}

ExitStatus BatchExitStatus(const std::vector<PlanRowResult>& rows) {
  ExitStatus status = ExitStatus::kSuccess;
  for (const PlanRowResult& row : rows) {
    // Planned, unchanged and done rows leave the status alone; with no rows at all the batch
    // succeeds.
    if (Succeeded(row.outcome)) continue;
    // A failed row without a status of its own still counts as a failure.
    status = CombineExitStatus(status, row.status == ExitStatus::kSuccess ? ExitStatus::kFailure : row.status);
  }
  return status;
}

}  // namespace tessaly::cli
