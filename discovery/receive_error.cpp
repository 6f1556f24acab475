// The receive-error rule of the receivers.
#include "discovery/receive_error.h"

namespace tessaly {

ReceiveErrorAction ActionForReceiveError(int wsaError) {
  if (wsaError == kWsaMessageTooLong || wsaError == kWsaConnectionReset) return ReceiveErrorAction::kDropDatagram;
  return ReceiveErrorAction::kRetireSocket;
}

}  // namespace tessaly
