// The modify checks as the window applies them: the portable check decides,
// the window resets the field it names, shows the one message and reports
// whether the modify goes on. Also the values a modify request is built from.
#include "app/orvik_dlg_win.h"
#include "core/byte_io.h"
#include "framework/message_box.h"
#include "netconfig/ansi_text_win.h"
#include "res/resource.h"

using tessaly::FieldReset;
using tessaly::ModifyMessage;

void COrvikDlg::ShowModifyMessage(ModifyMessage message) { AppMessageBox(tessaly::ModifyMessageText(message)); }

bool COrvikDlg::PassModifyCheck(const tessaly::ModifyCheck& check) {
  if (check.Passed()) return true;
  // The IP field shows the device's current address again while the message
  // is up; the account fields are emptied once it has been read.
  if (check.reset == FieldReset::kIpToOriginal) m_ipAddress.SetAddress(m_dwOrigIp);
  ShowModifyMessage(check.message);
  switch (check.reset) {
    case FieldReset::kUserName:
      m_strUserName.clear();
      ::SetFocus(GetDlgItem(IDC_USERNAME));
      UpdateData(false);
      break;
    case FieldReset::kPassword:
      m_strPassword.clear();
      UpdateData(false);
      break;
    case FieldReset::kNone:
    case FieldReset::kIpToOriginal:
      break;
  }
  return false;
}

bool COrvikDlg::PassAddressRule(DWORD address, tessaly::IpFieldOnFailure onFailure) {
  return PassModifyCheck(tessaly::CheckAddress(address, onFailure));
}

int COrvikDlg::CheckPorts() {
  const tessaly::PortValues ports{tessaly::ReadFieldInteger(m_strHttpPort), tessaly::ReadFieldInteger(m_strRtspPort),
                                  tessaly::ReadFieldInteger(m_strMobilePort)};
  const tessaly::ModifyCheck check =
      tessaly::CheckPorts(ThreadAnsiText(m_strDevModel), tessaly::ReadFieldInteger(m_strDevType), ports);
  return PassModifyCheck(check) ? 1 : 0;
}

bool COrvikDlg::PassNetmask() {
  if (tessaly::CheckNetmask(tessaly::DottedText(m_dwNetmask))) return true;
  ShowModifyMessage(ModifyMessage::kInvalidNetmask);
  return false;
}

bool COrvikDlg::ConfirmSegment() {
  return AppMessageBox(tessaly::ModifyMessageText(ModifyMessage::kSegmentConfirmation),
                       MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

bool COrvikDlg::PassSameSegment(const std::string& addressText) {
  if (tessaly::CheckSameSegment(tessaly::DottedText(m_dwNetmask), addressText, tessaly::DottedText(m_dwGateway))) {
    return true;
  }
  return ConfirmSegment();
}

bool COrvikDlg::PassGatewayRule() {
  const tessaly::GatewayDecision decision = tessaly::ApplyGatewayRule(m_dwIp, m_dwGateway);
  switch (decision.action) {
    case tessaly::GatewayDecision::Action::kFilled:
      m_dwGateway = decision.gateway;
      UpdateData(false);
      return true;
    case tessaly::GatewayDecision::Action::kAskConfirmation:
      return ConfirmSegment();
    case tessaly::GatewayDecision::Action::kKeep:
      break;
  }
  return true;
}

tessaly::ModifyParameters COrvikDlg::ModifyParametersFromFields() {
  tessaly::ModifyParameters p;
  p.currentAddress = m_dwOrigIp;
  p.newAddress = m_dwIp;
  p.netmask = m_dwNetmask;
  p.gateway = m_dwGateway;
  p.dns = m_dwDns;
  // A disabled IP field means DHCP is on: the device gets no static address.
  p.staticFieldsEnabled = ::IsWindowEnabled(GetDlgItem(IDC_IP)) != FALSE;
  p.dhcpFlag = static_cast<std::uint8_t>(m_bDhcp & 0xFF);
  p.httpPort = tessaly::ReadFieldInteger(m_strHttpPort);
  p.rtspPort = tessaly::ReadFieldInteger(m_strRtspPort);
  p.mobilePort = tessaly::ReadFieldInteger(m_strMobilePort);
  p.macText = ThreadAnsiText(m_strDevMac);
  p.userName = ThreadAnsiText(m_strUserName);
  p.password = ThreadAnsiText(m_strPassword);
  return p;
}
