// One change on the network change engine, with the login continuation the
// window runs on its login messages.
#include "cli/console_modify_win.h"

#include <optional>

namespace tessaly::cli {

namespace {

// The libraries report a login within their own wait times (5 s to connect,
// 10 s per exchange); past this the device is taken as silent.
constexpr DWORD kLoginAnswerMs = 30000;

// Answers the segment question as --yes says, and notes which library's
// login event continues the change.
class ConsolePrompts : public NetworkChangeSink {
 public:
  explicit ConsolePrompts(bool yes) : m_yes(yes) {}
  bool ConfirmSegment() override { return m_yes; }
  void ContinueOnLogin(ModifyLogin login) override { m_login = login; }
  std::optional<ModifyLogin> login() const { return m_login; }

 private:
  bool m_yes;
  std::optional<ModifyLogin> m_login;
};

SendOutcome OutcomeOf(const ModifyOutcome& outcome) {
  if (outcome.message == ModifyMessage::kNone) {
    // Only the segment question's Cancel ends a change without a message.
    const std::wstring text = ModifyMessageText(ModifyMessage::kSegmentConfirmation);
    return {text + L" (--yes answers OK)", ExitStatus::kBadInput};
  }
  return {outcome.text(), ExitStatusOfWindowText(outcome.text())};
}

// The fields and the selected device as a click on `device`'s row and the
// target settings typed over them leave them.
NetworkChange ChangeOf(const ConsoleDevice& device, const ChangeVerdict& verdict, const std::wstring& user,
                       const std::wstring& password) {
  const NetworkSettings& target = verdict.target;
  NetworkChange change;
  ModifyFields& f = change.fields;
  f.origIp = ParseIpv4(device.fields.ip).value_or(0);
  f.ip = target.ip;
  f.netmask = target.netmask;
  f.gateway = target.gateway;
  f.dns = target.dns;
  f.dhcp = target.dhcp ? 1 : 0;
  f.staticFieldsEnabled = !target.dhcp;
  f.httpPort = std::to_wstring(target.httpPort);
  f.rtspPort = std::to_wstring(target.rtspPort);
  // The window fills its mobile port field from the Channels column.
  f.mobilePort = device.fields.channels;
  f.userName = user;
  f.password = password;
  change.device = SelectedDevice{device.fields.ip, device.fields.httpPort, device.fields.mac, device.fields.typeText,
                                 device.fields.typeCode};
  return change;
}

}  // namespace

ConsoleModify::ConsoleModify(ProtocolFamily mode, std::shared_ptr<InterfaceSockets> primary,
                             std::shared_ptr<InterfaceSockets> extended)
    : m_mode(mode), m_engine(std::move(primary), std::move(extended)) {}

SendOutcome ConsoleModify::Send(const ConsoleDevice& device, const ChangeVerdict& verdict, const std::wstring& user,
                                const std::wstring& password, bool yes) {
  NetworkChange change = ChangeOf(device, verdict, user, password);
  change.sdkEvents = m_sdkLogins.Events();
  change.onvifEvents = m_onvifLogins.Events();
  ConsolePrompts prompts(yes);
  // A verdict from before may still be waiting in a waiter: a login this
  // change starts must be the one that answers.
  m_sdkLogins.Wait(0);
  m_onvifLogins.Wait(0);
  ModifyOutcome outcome = m_engine.Modify(m_mode, TypeCodeOf(device), change, prompts);
  if (outcome.loginStarted && prompts.login()) {
    const bool onvif = *prompts.login() == ModifyLogin::kOnvif;
    switch ((onvif ? m_onvifLogins : m_sdkLogins).Wait(kLoginAnswerMs)) {
      case LoginEventWaiter::Verdict::kAccepted:
        outcome = onvif ? m_engine.SetOnvifNetParam(change, prompts) : m_engine.SendModifyRequest(change, prompts);
        break;
      case LoginEventWaiter::Verdict::kRefused:
        // The window's answers to a refused login of each library.
        outcome = ModifyOutcome::Of(onvif ? ModifyMessage::kModifyFailed : ModifyMessage::kPasswordError);
        break;
      case LoginEventWaiter::Verdict::kNone:
        m_engine.CloseSessions();
        return {L"The device did not answer the login", ExitStatus::kNoAnswer};
    }
  }
  m_engine.CloseSessions();
  return OutcomeOf(outcome);
}

}  // namespace tessaly::cli
