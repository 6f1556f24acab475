// Judging every row of a batch plan against the devices a search found,
// before anything is sent: one verdict per row, with one clear reason for
// each refused row. The row results then carry the outcome of the run and
// feed the dry-run listing and the report (cli/plan_report.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/change_check.h"
#include "cli/device_record.h"
#include "cli/exit_status.h"
#include "cli/plan_reader.h"

namespace tessaly::cli {

// planned: would be sent; unchanged: asks for nothing the device does not
// already have, so nothing is sent; refused: never sent. After a real run:
// done (a new search found the device at its new address with the planned
// values), failed (the change was refused or failed, see the message), or
// not_confirmed (sent without an error, but not found as planned).
enum class RowOutcome { kPlanned, kUnchanged, kRefused, kDone, kFailed, kNotConfirmed };
const char* OutcomeName(RowOutcome outcome);  // "planned", ..., "not_confirmed"

struct PlanRowResult {
  std::size_t line = 0;
  std::wstring mac;                     // canonical when it reads as a MAC, else as written
  std::optional<ConsoleDevice> device;  // the found device the row names
  SettingTexts oldSettings;             // the device's, empty without a device
  SettingTexts newSettings;             // the target's when accepted; the row's cells when refused
  ChangeVerdict verdict;                // for accepted rows: route, target and changes to send
  std::wstring password;                // the row's own or the batch's; never written out
  RowOutcome outcome = RowOutcome::kPlanned;
  std::wstring message;  // the refusal, or the run's outcome text
  ExitStatus status = ExitStatus::kSuccess;
};

struct PlanCheckOptions {
  std::wstring user = kDefaultUser;
  std::wstring password;  // for rows without one
  bool yes = false;       // answers the segment question with OK
};

// The rows in plan order. A row is refused, for the first reason that
// holds, when: its field count differs from the header's; its MAC is
// missing or unreadable; a cell is no valid value; another row has the same
// MAC; no found device has its MAC; its new address is also planned on
// another row, or is held by another found device; or a check of the
// window's path for the device refuses it (CheckChange). Refused rows have
// status 2, or the status of the window's text.
std::vector<PlanRowResult> CheckPlan(const Plan& plan, const std::vector<ConsoleDevice>& found,
                                     const PlanCheckOptions& options);

// A real run, for one planned row once its change has been sent: `text` is
// the last message the change ended with (the window's), `status` its exit
// status. A failed change makes the row failed; a successful one leaves it
// planned, with the text, for ConfirmSentRows.
void RecordSendOutcome(PlanRowResult& row, const std::wstring& text, ExitStatus status);

// After a real run: every row still planned was sent without an error; it is
// done when `foundAgain` (a new search) lists its MAC with the target
// settings (SettingsDifference), otherwise not confirmed, with the reason.
void ConfirmSentRows(std::vector<PlanRowResult>& rows, const std::vector<ConsoleDevice>& foundAgain);

}  // namespace tessaly::cli
