// The device SDK login shared by the modify and the upgrade: one session at a
// time, the outcome arriving later as a login event through SdkEventCallback.
// Also what every login record of the window is built from.
#include "app/orvik_dlg_win.h"
#include "netconfig/ansi_text_win.h"
#include "netconfig/login_records_win.h"
#include "netconfig/validation.h"

LoginRecordSource COrvikDlg::LoginSourceFor(const std::wstring& userName, const std::wstring& password,
                                            DeviceEventProc callback) {
  LoginRecordSource source;
  source.address = ThreadAnsiText(m_strDevIp);
  source.port = tessaly::ReadFieldInteger(m_strDevPort);
  source.userName = ThreadAnsiText(userName);
  source.password = ThreadAnsiText(password);
  source.userData = &m_sdkContext;
  source.callback = callback;
  return source;
}

int COrvikDlg::SdkLogin(const std::wstring& userName, const std::wstring& password) {
  SdkLogout();
  LoginRecordSource source = LoginSourceFor(userName, password, &COrvikDlg::SdkEventCallback);
  source.loginFlag = m_nSdkLoginFlag == 1;
  const DeviceLoginRecord record = MakeSdkLoginRecord(source);
  m_sdkContext.ownerWindow = m_hWnd;
  m_hSdkLogin = m_libraryCalls.sdkLogin(&record);
  return m_hSdkLogin != 0 ? 1 : 0;
}

void COrvikDlg::SdkLogout() {
  if (m_hSdkLogin == 0) return;
  m_libraryCalls.sdkLogout(m_hSdkLogin);
  m_hSdkLogin = 0;
}
