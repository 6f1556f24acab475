// How a network change ends, as a value: the one message it shows (with its
// exact text), the field the front end resets around it, a gateway the
// gateway rule filled in, and whether a library login is under way whose
// event decides the rest. A console prints the text; the window shows the
// message box and touches its fields.
#pragma once

#include <cstdint>
#include <optional>

#include "netconfig/modify_messages.h"
#include "netconfig/validation.h"

namespace tessaly {

struct ModifyOutcome {
  ModifyMessage message = ModifyMessage::kNone;  // kNone: no message
  // As after a failed check: kIpToOriginal before the message, kUserName
  // and kPassword once it has been read.
  FieldReset reset = FieldReset::kNone;
  // The gateway rule replaced a gateway of 0.0.0.0 with a.b.c.1 of the new
  // address (host order); the front end shows it before the message.
  std::optional<std::uint32_t> filledGateway;
  // A device SDK or ONVIF login was started: the login event continues the
  // modify (SendModifyRequest or SetOnvifNetParam) or refuses it.
  bool loginStarted = false;

  static ModifyOutcome Of(const ModifyCheck& check) { return ModifyOutcome{check.message, check.reset}; }
  static ModifyOutcome Of(ModifyMessage message) { return ModifyOutcome{message}; }
  const wchar_t* text() const { return ModifyMessageText(message); }
};

}  // namespace tessaly
