// Sends one accepted change to its device on the network change engine, as
// the window's Modify IP button would with the device's row selected and the
// fields holding the target settings: the same path, the same checks, the
// library login awaited on a LoginEventWaiter and its continuation, and the
// window's outcome text.
#pragma once

#include <memory>
#include <string>

#include "cli/change_check.h"
#include "cli/device_record.h"
#include "cli/exit_status.h"
#include "netconfig/login_event_waiter_win.h"
#include "netconfig/network_change_engine_win.h"

namespace tessaly::cli {

// How a change ended: the text the window would show ("Modify Success",
// "Password error!", ...) or the console's own where the window shows none,
// and its exit status.
struct SendOutcome {
  std::wstring text;
  ExitStatus status = ExitStatus::kSuccess;
};

class ConsoleModify {
 public:
  // `mode` is the search's; the socket lists are the search's own, so the
  // broadcasts leave from the sockets the devices were found on.
  ConsoleModify(ProtocolFamily mode, std::shared_ptr<InterfaceSockets> primary,
                std::shared_ptr<InterfaceSockets> extended);

  // Sends `verdict` (accepted, with changes) to `device` with this account.
  // `yes` answers the segment question with OK. Closes any library session
  // it opened before it returns.
  SendOutcome Send(const ConsoleDevice& device, const ChangeVerdict& verdict, const std::wstring& user,
                   const std::wstring& password, bool yes);

 private:
  ProtocolFamily m_mode;
  NetworkChangeEngine m_engine;
  LoginEventWaiter m_sdkLogins;
  LoginEventWaiter m_onvifLogins;
};

}  // namespace tessaly::cli
