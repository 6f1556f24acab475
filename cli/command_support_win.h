// What the console's commands share: the password from wherever it was
// given, the search mode, messages on standard error with their exit
// status, and the search that finds the one device a command names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/device_search_win.h"
#include "cli/exit_status.h"

namespace tessaly::cli {

// The command's password (ResolvePassword over --password, standard input
// and TESSALY_PASSWORD; empty when none was given). Nothing, after printing
// why, when standard input held no usable password.
std::optional<std::wstring> CommandPassword(const Credentials& credentials);

ProtocolFamily ModeOf(const SearchOptions& options);

// Prints `text` on standard error and returns `status`.
ExitStatus Fail(const std::wstring& text, ExitStatus status);

// The device a command names, or why there is none.
struct DeviceLookup {
  std::optional<ConsoleDevice> device;
  ExitStatus status = ExitStatus::kSuccess;  // without a device: the status to end with (already printed)
};

// Starts `search` and searches until the device `selector` names answers
// (or the search's time is up; then "No device ... answered", status 4).
DeviceLookup SearchForDevice(DeviceSearch& search, const SearchOptions& options, const std::wstring& user,
                             const std::wstring& password, const DeviceSelector& selector);

}  // namespace tessaly::cli
