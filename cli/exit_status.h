// The console program's exit statuses, and how the texts the window shows at
// the end of a modify or an upgrade map onto them, so a script can tell a
// refused password from a silent device without reading the message.
#pragma once

#include <string_view>

namespace tessaly::cli {

enum class ExitStatus : int {
  kSuccess = 0,
  kFailure = 1,             // the device or the transport failed, or an outcome is unknown
  kBadInput = 2,            // bad command line, plan or values, or a refused check
  kRefusedCredentials = 3,  // the device refused the account or password
  kNoAnswer = 4,            // no device found, or the device did not answer
};

inline int ToInt(ExitStatus status) { return static_cast<int>(status); }

// The status of one outcome text of the window (exact, case-sensitive
// comparison). The empty text is the upgrade's silent success. A text the
// window never shows at the end of an operation maps to kFailure.
//   0 "Modify Success", ""
//   2 "Please enter the administrator account!", "Enter password no more than
//     31 character!", "Invalid IP address", "The port is repeated!", the two
//     port range texts, "Invalid Netmask address", the segment question,
//     "Please choose the device!", "Please select file!", "Invalid uploading
//     file!", "Upgrade package error!"
//   3 "Password error!", "密码错误"
//   4 "Recv Timeout!", "Connect fail!"
//   1 "Modify Failed", "Recv Error!", "Upload file failed!", "Upgrade fail!",
//     "Upgrade failed!", "the device is upgrading!!", "Onvif Device does not
//     support to upgrade!!", and anything else
ExitStatus ExitStatusOfWindowText(std::wstring_view text);

// The worst of two statuses for a run of several operations: success only
// when both succeeded; equal statuses stay; different failures give kFailure.
ExitStatus CombineExitStatus(ExitStatus a, ExitStatus b);

}  // namespace tessaly::cli
