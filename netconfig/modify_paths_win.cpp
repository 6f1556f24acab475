// The New-mode modify paths and the two continuations a library login event
// runs. Each stops at the first failed check with its one message; a
// library login that returns no handle is reported at once, because no
// login event will ever follow it.
#include "app/orvik_dlg_win.h"
#include "core/byte_io.h"
#include "core/type_codes.h"
#include "netconfig/ansi_text_win.h"
#include "netconfig/login_records_win.h"

using tessaly::IpFieldOnFailure;
using tessaly::ModifyMessage;

void COrvikDlg::ModifyOverUdp() {
  if (!PassAddressRule(m_dwOrigIp, IpFieldOnFailure::kKeep)) return;
  m_nSdkOperation = kSdkOperationModify;
  // The type saved at the row click decides here; it can differ from the
  // row's type that chose this path once the rows were reordered.
  if (tessaly::ProvedBySdkLogin(tessaly::TypeCodeOf(m_strDevType))) {
    if (SdkLogin(m_strUserName, m_strPassword) == 0) ShowModifyMessage(ModifyMessage::kPasswordError);
    return;
  }
  m_nAuthResult = CheckWebAuthority(m_strUserName, m_strPassword);
  if (m_nAuthResult == 0) {
    // A second chance: an accepted device SDK login continues the modify
    // with SendModifyRequest even though the refusal is shown now.
    if (!m_strPassword.empty()) SdkLogin(m_strUserName, m_strPassword);
    ShowModifyMessage(ModifyMessage::kPasswordError);
    return;
  }
  if (CheckPorts() == 0) return;
  if (!PassAddressRule(m_dwIp, IpFieldOnFailure::kResetToOriginal)) return;
  if (!PassNetmask()) return;
  if (!PassSameSegment(ThreadAnsiText(m_strDevIp))) return;
  BroadcastModifyAndReport(tessaly::BuildModifyRequest(ModifyParametersFromFields()));
}

void COrvikDlg::SendModifyRequest() {
  if (CheckPorts() == 0) return;
  if (!PassAddressRule(m_dwIp, IpFieldOnFailure::kKeep)) return;
  if (!PassGatewayRule()) return;
  BroadcastModifyAndReport(tessaly::BuildModifyRequest(ModifyParametersFromFields()));
}

void COrvikDlg::ModifyOverUdpEx() {
  if (!PassAddressRule(m_dwOrigIp, IpFieldOnFailure::kKeep)) return;
  if (!PassModifyCheck(tessaly::CheckPasswordPresence(m_strPassword))) return;
  if (CheckPorts() == 0) return;
  if (!PassAddressRule(m_dwIp, IpFieldOnFailure::kResetToOriginal)) return;
  if (!PassNetmask()) return;
  if (!PassSameSegment(tessaly::DottedText(m_dwIp))) return;
  ExchangeModifyEx();
}

void COrvikDlg::ModifyOverOnvif() {
  if (!PassAddressRule(m_dwIp, IpFieldOnFailure::kKeep)) return;
  if (!PassModifyCheck(tessaly::CheckPasswordPresence(m_strPassword))) return;
  if (CheckPorts() == 0) return;
  const DeviceLoginRecord record =
      MakeOnvifLoginRecord(LoginSourceFor(m_strUserName, m_strPassword, &COrvikDlg::OnvifEventCallback));
  m_sdkContext.ownerWindow = m_hWnd;
  m_nSdkOperation = kSdkOperationOnvifModify;
  if (m_hOnvifLogin != 0) {
    m_libraryCalls.onvifLogout(m_hOnvifLogin);
    m_hOnvifLogin = 0;
  }
  m_hOnvifLogin = m_libraryCalls.onvifLogin(&record);
  if (m_hOnvifLogin == 0) ShowModifyMessage(ModifyMessage::kModifyFailed);
}

void COrvikDlg::SetOnvifNetParam() {
  // An accepted-login event with no session open (a stray or repeated
  // event) has nothing to apply the parameters to.
  if (m_hOnvifLogin == 0) {
    ShowModifyMessage(ModifyMessage::kModifyFailed);
    return;
  }
  if (!PassAddressRule(m_dwIp, IpFieldOnFailure::kResetToOriginal)) return;
  if (!PassNetmask()) return;
  if (!PassSameSegment(ThreadAnsiText(m_strDevIp))) return;
  const OnvifDeviceInfo params = MakeOnvifNetParams(ModifyParametersFromFields());
  // The library says whether the device took every change; a refusal (a
  // device with locked settings, one gone from the network) is a failure,
  // not a success.
  const bool applied = m_libraryCalls.onvifSetNetParam(m_hOnvifLogin, &params) != 0;
  m_libraryCalls.onvifLogout(m_hOnvifLogin);
  m_hOnvifLogin = 0;
  ShowModifyMessage(applied ? ModifyMessage::kModifySuccess : ModifyMessage::kModifyFailed);
}
