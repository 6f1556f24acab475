// Whether a firmware package may go to a found device, decided before the
// device is asked anything: the upgrade panel's checks in its order, the
// transport the device's type takes, and the console's own refusals. The
// password check against the device's web interface and the KEL path's
// package-name check follow on the Windows side, in the panel's order.
#pragma once

#include <string>
#include <string_view>

#include "cli/device_record.h"
#include "cli/exit_status.h"
#include "core/type_codes.h"

namespace tessaly::cli {

struct UpgradeVerdict {
  // Empty when the upgrade may go ahead; otherwise the window's text, or the
  // console's own where the window has none.
  std::wstring refusal;
  ExitStatus status = ExitStatus::kSuccess;
  UpgradeTransportKind transport = UpgradeTransportKind::kPlainStream;
  // The stream and KEL paths ask the device's web interface whether it takes
  // the account; the device SDK path proves it by its login instead.
  bool needsWebCheck = false;

  bool Accepted() const { return refusal.empty(); }
};

// The Upgrade button's checks for `device` and the package `file`
// (`fileOpens`: it opened for reading), in the panel's order: "Please select
// file!", "Invalid uploading file!", the administrator account, the
// password's length, "Onvif Device does not support to upgrade!!", and for
// the stream and KEL paths "Password error!" for an empty password. The
// console adds one refusal: a device the Old protocol found (the window
// offers no upgrade in Old mode).
UpgradeVerdict CheckUpgrade(const ConsoleDevice& device, std::wstring_view file, bool fileOpens,
                            std::wstring_view user, std::wstring_view password);

}  // namespace tessaly::cli
