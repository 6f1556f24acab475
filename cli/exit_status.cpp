// Window outcome texts to exit statuses.
#include "cli/exit_status.h"

#include "netconfig/modify_messages.h"

namespace tessaly::cli {

namespace {

// One upgrade-panel text and the status it maps to.
struct TextStatus {
  const wchar_t* text;
  ExitStatus status;
};

// The upgrade panel's texts; the modify texts come from ModifyMessageText.
constexpr TextStatus kUpgradeTexts[] = {
    {L"", ExitStatus::kSuccess},
    {L"Please choose the device!", ExitStatus::kBadInput},
    {L"Please select file!", ExitStatus::kBadInput},
    {L"Invalid uploading file!", ExitStatus::kBadInput},
    {L"Upgrade package error!", ExitStatus::kBadInput},
    // The KEL path shows this Chinese "password error" when its login wait
    // is given up; the console reports it as the refused login it names.
    {L"\u5BC6\u7801\u9519\u8BEF", ExitStatus::kRefusedCredentials},
    {L"Connect fail!", ExitStatus::kNoAnswer},
    {L"Upload file failed!", ExitStatus::kFailure},
    {L"Upgrade fail!", ExitStatus::kFailure},
    {L"Upgrade failed!", ExitStatus::kFailure},
    {L"the device is upgrading!!", ExitStatus::kFailure},
    {L"Onvif Device does not support to upgrade!!", ExitStatus::kFailure},
};

// kNone counts as success alongside kModifySuccess. A value outside the enum falls back to
// kFailure.
ExitStatus StatusOfModifyMessage(ModifyMessage message) {
  switch (message) {
    case ModifyMessage::kNone:
    case ModifyMessage::kModifySuccess: return ExitStatus::kSuccess;
    case ModifyMessage::kAdministratorAccount:
    case ModifyMessage::kPasswordTooLong:
    case ModifyMessage::kInvalidIp:
    case ModifyMessage::kPortRepeated:
    case ModifyMessage::kRtspPortRange:
    case ModifyMessage::kHttpPortRange:
    case ModifyMessage::kInvalidNetmask:
    case ModifyMessage::kSegmentConfirmation: return ExitStatus::kBadInput;
    case ModifyMessage::kPasswordError: return ExitStatus::kRefusedCredentials;
    case ModifyMessage::kRecvTimeout: return ExitStatus::kNoAnswer;
    case ModifyMessage::kModifyFailed:
    case ModifyMessage::kRecvError: return ExitStatus::kFailure;
  }
  return ExitStatus::kFailure;
}

// The modify messages whose window texts are checked, in order; if two messages shared a text, the
// earlier one would win.
constexpr ModifyMessage kModifyMessages[] = {
    ModifyMessage::kAdministratorAccount,
    ModifyMessage::kPasswordTooLong,
    ModifyMessage::kPasswordError,
    ModifyMessage::kInvalidIp,
    ModifyMessage::kPortRepeated,
    ModifyMessage::kRtspPortRange,
    ModifyMessage::kHttpPortRange,
    ModifyMessage::kInvalidNetmask,
    ModifyMessage::kSegmentConfirmation,
    ModifyMessage::kModifySuccess,
    ModifyMessage::kModifyFailed,
    ModifyMessage::kRecvTimeout,
    ModifyMessage::kRecvError,
};

}  // namespace

// Modify texts are checked first, then upgrade texts, and the first exact match wins. A near miss
// such as "password error!" in lower case falls through to kFailure.
ExitStatus ExitStatusOfWindowText(std::wstring_view text) {
  for (ModifyMessage message : kModifyMessages) {
    if (text == ModifyMessageText(message)) return StatusOfModifyMessage(message);
  }
  for (const TextStatus& entry : kUpgradeTexts) {
    if (text == entry.text) return entry.status;
  }
  return ExitStatus::kFailure;
}

// For example, (kSuccess, kNoAnswer) gives kNoAnswer, (kNoAnswer, kNoAnswer) gives kNoAnswer, and
// (kBadInput, kNoAnswer) gives kFailure. Folding a whole run this way starts from kSuccess.
ExitStatus CombineExitStatus(ExitStatus a, ExitStatus b) {
  if (a == ExitStatus::kSuccess) return b;
  if (b == ExitStatus::kSuccess || a == b) return a;
  return ExitStatus::kFailure;
}

}  // namespace tessaly::cli
