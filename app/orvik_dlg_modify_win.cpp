// The window's side of Modify IP: the button refreshes the fields and, in
// New mode, applies the account rules and picks the path by the selected
// row's type code; every path and continuation is the network change
// engine's, run on the values of the fields, and the window shows the
// outcome: the field resets and the one message box.
#include "app/orvik_dlg_win.h"
#include "core/byte_io.h"
#include "core/type_codes.h"
#include "discovery/device_rows.h"
#include "framework/message_box.h"
#include "netconfig/ansi_text_win.h"
#include "res/resource.h"

using tessaly::FieldReset;
using tessaly::ModifyOutcome;

bool COrvikDlg::ModifyPrompts::ConfirmSegment() {
  return AppMessageBox(tessaly::ModifyMessageText(tessaly::ModifyMessage::kSegmentConfirmation),
                       MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

void COrvikDlg::ModifyPrompts::ContinueOnLogin(tessaly::ModifyLogin login) {
  m_window.m_nSdkOperation = login == tessaly::ModifyLogin::kOnvif ? kSdkOperationOnvifModify : kSdkOperationModify;
}

tessaly::SelectedDevice COrvikDlg::SelectedDeviceFromFields() const {
  return tessaly::SelectedDevice{m_strDevIp, m_strDevPort, m_strDevMac, m_strDevModel, m_strDevType};
}

tessaly::NetworkChange COrvikDlg::NetworkChangeFromFields() {
  tessaly::NetworkChange change;
  tessaly::ModifyFields& f = change.fields;
  f.origIp = m_dwOrigIp;
  f.ip = m_dwIp;
  f.netmask = m_dwNetmask;
  f.gateway = m_dwGateway;
  f.dns = m_dwDns;
  f.dhcp = m_bDhcp;
  // A disabled IP field means DHCP is on: the device gets no static address.
  f.staticFieldsEnabled = ::IsWindowEnabled(GetDlgItem(IDC_IP)) != FALSE;
  f.httpPort = m_strHttpPort;
  f.rtspPort = m_strRtspPort;
  f.mobilePort = m_strMobilePort;
  f.userName = m_strUserName;
  f.password = m_strPassword;
  change.device = SelectedDeviceFromFields();
  // A login event finds the window through the context; it is set before
  // each login.
  m_sdkContext.ownerWindow = m_hWnd;
  change.sdkEvents = tessaly::LoginEvents{&COrvikDlg::SdkEventCallback, &m_sdkContext};
  change.onvifEvents = tessaly::LoginEvents{&COrvikDlg::OnvifEventCallback, &m_sdkContext};
  change.sdkLoginFlag = m_nSdkLoginFlag;
  return change;
}

bool COrvikDlg::ApplyModifyOutcome(const ModifyOutcome& outcome) {
  if (outcome.filledGateway) {
    m_dwGateway = *outcome.filledGateway;
    UpdateData(false);
  }
  // The IP field shows the device's current address again while the message
  // is up; the account fields are emptied once it has been read.
  if (outcome.reset == FieldReset::kIpToOriginal) m_ipAddress.SetAddress(m_dwOrigIp);
  if (outcome.message == tessaly::ModifyMessage::kNone) return true;
  AppMessageBox(outcome.text());
  switch (outcome.reset) {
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

void COrvikDlg::OnModifyIp() {
  UpdateData(true);
  if (m_nSearchType == 0) {
    ModifyOverOldBroadcast();
    return;
  }
  if (!ApplyModifyOutcome(ModifyOutcome::Of(tessaly::CheckAccount(m_strUserName, m_strPassword)))) return;
  const std::string current = tessaly::DottedText(m_dwOrigIp);
  m_strDevIp = std::wstring(current.begin(), current.end());
  // An empty list or no selected row reads as type 0.
  const std::wstring typeText =
      m_nSelectedRow >= 0 ? m_listDevices.GetItemText(m_nSelectedRow, tessaly::kNewType) : std::wstring();
  switch (tessaly::ChooseModifyPath(tessaly::TypeCodeOf(typeText))) {
    case tessaly::ModifyPath::kOverOnvif:
      ModifyOverOnvif();
      break;
    case tessaly::ModifyPath::kOverUdpEx:
      ModifyOverUdpEx();
      break;
    case tessaly::ModifyPath::kOverUdp:
      ModifyOverUdp();
      break;
  }
}

void COrvikDlg::ModifyOverOldBroadcast() {
  ApplyModifyOutcome(m_networkChange.ModifyOverOldBroadcast(NetworkChangeFromFields(), m_modifyPrompts));
}

void COrvikDlg::ModifyOverUdp() {
  ApplyModifyOutcome(m_networkChange.ModifyOverUdp(NetworkChangeFromFields(), m_modifyPrompts));
}

void COrvikDlg::ModifyOverUdpEx() {
  ApplyModifyOutcome(m_networkChange.ModifyOverUdpEx(NetworkChangeFromFields(), m_modifyPrompts));
}

void COrvikDlg::ModifyOverOnvif() {
  ApplyModifyOutcome(m_networkChange.ModifyOverOnvif(NetworkChangeFromFields(), m_modifyPrompts));
}

// The continuations read the fields as they stand when the event arrives.
void COrvikDlg::SendModifyRequest() {
  ApplyModifyOutcome(m_networkChange.SendModifyRequest(NetworkChangeFromFields(), m_modifyPrompts));
}

void COrvikDlg::SetOnvifNetParam() {
  ApplyModifyOutcome(m_networkChange.SetOnvifNetParam(NetworkChangeFromFields(), m_modifyPrompts));
}

int COrvikDlg::SdkLogin(const std::wstring& userName, const std::wstring& password) {
  m_sdkContext.ownerWindow = m_hWnd;
  return m_networkChange.SdkLogin(SelectedDeviceFromFields(), userName, password, m_nSdkLoginFlag,
                                  tessaly::LoginEvents{&COrvikDlg::SdkEventCallback, &m_sdkContext});
}

void COrvikDlg::SdkLogout() { m_networkChange.SdkLogout(); }

int COrvikDlg::CheckWebAuthority(const std::wstring& userName, const std::wstring& password) {
  UpdateData(true);
  const tessaly::WebAuthority result =
      m_networkChange.CheckWebAuthority(SelectedDeviceFromFields(), userName, password);
  // An empty password never reaches the device; the IP field shows the
  // device's current address again before the caller's message.
  if (result == tessaly::WebAuthority::kEmptyPassword) m_ipAddress.SetAddress(m_dwOrigIp);
  return tessaly::WebAuthorityAsInt(result);
}
