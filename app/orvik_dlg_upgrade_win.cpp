// The main window as the upgrade panel's host: the selected device it
// upgrades, and the device SDK library handed over before an SDK upgrade
// logs in with a session of its own.
#include "app/orvik_dlg_win.h"

UpgradeTarget COrvikDlg::SelectedUpgradeTarget() const {
  UpgradeTarget target;
  target.origIp = m_dwOrigIp;
  target.ip = m_strDevIp;
  target.port = m_strDevPort;
  target.type = m_strDevType;
  target.firmware = m_strDevFirmware;
  return target;
}

void COrvikDlg::BeginSdkUpgrade(int loginFlag) {
  m_nSdkOperation = kSdkOperationUpgrade;
  m_nSdkLoginFlag = loginFlag;
  // One device SDK session at a time: a modify's password check goes.
  SdkLogout();
}
