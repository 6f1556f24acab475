// Upgrades one found device from the console on the upgrade engine: the
// panel's checks (cli/upgrade_check.h), the password proved on the device's
// web interface where the panel proves it, the transport of the device's
// type, progress on standard error and the panel's outcome text.
#pragma once

#include <string>

#include "cli/console_modify_win.h"
#include "cli/device_record.h"
#include "cli/upgrade_check.h"

namespace tessaly::cli {

// Runs the accepted `verdict` for `device` with `file` and this account,
// drawing progress on standard error; returns the panel's outcome text
// (empty for success, which the panel shows without a message) and status.
SendOutcome RunUpgrade(const ConsoleDevice& device, const UpgradeVerdict& verdict, const std::wstring& file,
                       const std::wstring& user, const std::wstring& password);

}  // namespace tessaly::cli
