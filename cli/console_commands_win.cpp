// search, set and upgrade: one search, then at most one device changed or
// upgraded. batch is in batch_command_win.cpp.
#include "cli/console_commands_win.h"

#include "cli/change_check.h"
#include "cli/command_support_win.h"
#include "cli/console_io_win.h"
#include "cli/console_modify_win.h"
#include "cli/console_upgrade_win.h"
#include "cli/device_listing.h"
#include "cli/device_search_win.h"
#include "cli/device_table.h"
#include "cli/plan_report.h"
#include "cli/upgrade_check.h"

namespace tessaly::cli {

namespace {

// "Front Door (00:1A:2B:3C:4D:5E, 192.168.1.64)": how the console names a
// found device in its messages.
std::wstring DeviceLabel(const ConsoleDevice& device) {
  return device.fields.name + L" (" + device.fields.mac + L", " + device.fields.ip + L")";
}

}  // namespace

// The password is settled before any socket opens, so a missing password ends the command with
// kBadInput and nothing is sent or received.
ExitStatus RunSearchCommand(const SearchCommand& command) {
  const std::optional<std::wstring> password = CommandPassword(command.credentials);
  if (!password) return ExitStatus::kBadInput;
  DeviceSearch search(ModeOf(command.search));
  // When the receivers cannot start, no search runs and the command ends with kFailure.
  if (!search.Start()) return Fail(L"The search could not start its receivers", ExitStatus::kFailure);
  // The search runs for command.search.seconds and logs in with the same account on each device it
  // finds.
  const std::vector<ConsoleDevice> devices = search.Run(command.search.seconds, command.credentials.user, *password);
  const ConsoleStream& out = StandardOutput();
  switch (command.format) {
    case OutputFormat::kJson:
      out.Write(FormatDevicesJson(devices));
      break;
    case OutputFormat::kCsv:
      out.Write(FormatDevicesCsv(devices));
      break;
    case OutputFormat::kTable:
      // Columns() is 0 when standard output is a pipe or a file, so the table gets no console
      // width there.
      out.Write(FormatDeviceTable(devices, command.search.oldProtocol ? ListLayout::Old : ListLayout::New,
                                  out.Columns()));
      break;
  }
  // All three formats end in success, even when no device was found.
  return ExitStatus::kSuccess;
}

// The steps run in order: password, then one search for the named device, then CheckChange's
// verdict, then the printed plan, then the send, which reuses that same search.
ExitStatus RunSetCommand(const SetCommand& command) {
  const std::optional<std::wstring> password = CommandPassword(command.credentials);
  if (!password) return ExitStatus::kBadInput;
  DeviceSearch search(ModeOf(command.search));
  const DeviceLookup lookup =
      SearchForDevice(search, command.search, command.credentials.user, *password, command.device);
  // When the device was not found, the command ends with the lookup's own status.
  if (!lookup.device) return lookup.status;
  const ConsoleDevice& device = *lookup.device;
  const ChangeVerdict verdict =
      CheckChange(device, command.change, command.credentials.user, *password, command.yes);
  if (!verdict.Accepted()) {
    // A refusal that --yes would have answered carries that hint, with the verdict's own status.
    return Fail(verdict.needsYes ? verdict.refusal + L" (--yes answers OK)" : verdict.refusal, verdict.status);
  }
  const ConsoleStream& out = StandardOutput();
  // A device already holding the target settings succeeds without anything being sent.
  if (verdict.changes.empty()) {
    out.Line(DeviceLabel(device) + L": nothing to change");
    return ExitStatus::kSuccess;
  }
  out.Line(DeviceLabel(device) + L":");
  out.Write(FormatSettingChanges(verdict.changes));
  // This must come after SearchForDevice, because it takes the mode and socket lists of the search
  // that found the device.
  ConsoleModify modify(search.mode(), search.primarySockets(), search.extendedSockets());
  const SendOutcome outcome = modify.Send(device, verdict, command.credentials.user, *password, command.yes);
  // The window's outcome text goes to standard error whatever the status, and the status becomes
  // the exit status.
  StandardError().Line(outcome.text);
  return outcome.status;
}

// This follows the same path as set: password, one search, then a check that needs to know whether
// the package file opens, and only then the upgrade.
ExitStatus RunUpgradeCommand(const UpgradeCommand& command) {
  const std::optional<std::wstring> password = CommandPassword(command.credentials);
  if (!password) return ExitStatus::kBadInput;
  DeviceSearch search(ModeOf(command.search));
  const DeviceLookup lookup =
      SearchForDevice(search, command.search, command.credentials.user, *password, command.device);
  if (!lookup.device) return lookup.status;
  const ConsoleDevice& device = *lookup.device;
  // The file must open for reading; a single byte read proves it.
  const bool fileOpens = !command.file.empty() && ReadFileBytes(command.file, 0).has_value();
  // ReadFileBytes with a bound of 0 keeps at most one byte, so an empty file still counts as
  // opening; an empty path skips the attempt.
  const UpgradeVerdict verdict = CheckUpgrade(device, command.file, fileOpens, command.credentials.user, *password);
  if (!verdict.Accepted()) return Fail(verdict.refusal, verdict.status);
  // The announcement and the progress go to standard error, so standard output carries only the
  // final "upgraded" line.
  StandardError().Line(L"Upgrading " + DeviceLabel(device));
  const SendOutcome outcome = RunUpgrade(device, verdict, command.file, command.credentials.user, *password);
  // A failed upgrade reports its outcome text through Fail, with the outcome's status.
  if (outcome.status != ExitStatus::kSuccess) return Fail(outcome.text, outcome.status);
  StandardOutput().Line(DeviceLabel(device) + L": upgraded");
  return ExitStatus::kSuccess;
}

}  // namespace tessaly::cli
