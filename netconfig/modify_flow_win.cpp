// The Modify IP button: refresh the fields, then in Old search mode the one
// broadcast path, in New mode the account checks and a path chosen by the
// type code in the selected row's "Type" column.
#include "app/orvik_dlg_win.h"
#include "core/byte_io.h"
#include "core/type_codes.h"
#include "discovery/device_rows.h"
#include "netconfig/ansi_text_win.h"

void COrvikDlg::OnModifyIp() {
  UpdateData(true);
  if (m_nSearchType == 0) {
    ModifyOverOldBroadcast();
    return;
  }
  if (!PassModifyCheck(tessaly::CheckAccount(m_strUserName, m_strPassword))) return;
  m_strDevIp = WideFromAscii(tessaly::DottedText(m_dwOrigIp));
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
  if (!PassAddressRule(m_dwIp, tessaly::IpFieldOnFailure::kKeep)) return;
  if (!PassGatewayRule()) return;
  BroadcastModifyAndReport(tessaly::BuildModifyRequestOld(ModifyParametersFromFields()));
}
