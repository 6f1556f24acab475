// The message boxes of the modify operation, as one enum, so that the portable
// checks can say which message the window must show without showing it.
#pragma once

namespace tessaly {

enum class ModifyMessage {
  kNone,                  // nothing to show: the check passed
  kAdministratorAccount,  // account rule
  kPasswordTooLong,       // password length rule
  kPasswordError,         // password presence, refused password
  kInvalidIp,             // address rule
  kPortRepeated,          // equal ports or a port the device keeps for itself
  kRtspPortRange,
  kHttpPortRange,
  kInvalidNetmask,
  kSegmentConfirmation,   // OK/Cancel question with an exclamation icon
  kModifySuccess,
  kModifyFailed,
  kRecvTimeout,
  kRecvError,
};

// The exact text of each message; the empty text for kNone.
const wchar_t* ModifyMessageText(ModifyMessage message);

}  // namespace tessaly
