// The Modify IP flow and the device SDK login it shares with the upgrade.
// The paths are completed with the network-configuration work; until then
// the button reports that nothing was changed.
#include "app/orvik_dlg_win.h"
#include "devlibs/device_sdk.h"
#include "framework/message_box.h"

void COrvikDlg::OnModifyIp() { UpdateData(true); }

void COrvikDlg::SendModifyRequest() {}

void COrvikDlg::SetOnvifNetParam() {}

int COrvikDlg::SdkLogin(const std::wstring&, const std::wstring&) { return 0; }

int COrvikDlg::CheckWebAuthority(const std::wstring&, const std::wstring&) { return 0; }
