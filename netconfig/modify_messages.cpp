// Message texts of the modify operation, word for word as the user sees them.
#include "netconfig/modify_messages.h"

namespace tessaly {

// One switch maps each message to its fixed text. kNone maps to the empty text, so showing text()
// for a passed check displays nothing.
const wchar_t* ModifyMessageText(ModifyMessage message) {
  switch (message) {
    case ModifyMessage::kNone: return L"";
    case ModifyMessage::kAdministratorAccount: return L"Please enter the administrator account!";
    case ModifyMessage::kPasswordTooLong: return L"Enter password no more than 31 character!";
    case ModifyMessage::kPasswordError: return L"Password error!";
    case ModifyMessage::kInvalidIp: return L"Invalid IP address";
    case ModifyMessage::kPortRepeated: return L"The port is repeated!";
    case ModifyMessage::kRtspPortRange: return L"the effective value of RTSP port is 554 or from 1025 to 65534";
    case ModifyMessage::kHttpPortRange: return L"The effective value of HTTP port is 80 or from 1025 to 65534";
    case ModifyMessage::kInvalidNetmask: return L"Invalid Netmask address";
    case ModifyMessage::kSegmentConfirmation:
      return L"IP address and gate way are not in the same network segment! are you sure modify?";
    case ModifyMessage::kModifySuccess: return L"Modify Success";
    case ModifyMessage::kModifyFailed: return L"Modify Failed";
    case ModifyMessage::kRecvTimeout: return L"Recv Timeout!";
    case ModifyMessage::kRecvError: return L"Recv Error!";
  }
  // Reached only for a value outside the enumerators, such as a cast integer, which also reads as
  // the empty text. Every return is a literal, so no caller ever gets a null pointer.
  return L"";
}

}  // namespace tessaly
