// The window's web authority check: the selected device's address, port and
// model with the given account, asked over the program's HTTP client.
#include "app/orvik_dlg_win.h"
#include "http/http_request_win.h"
#include "netconfig/ansi_text_win.h"
#include "netconfig/web_authority.h"

int COrvikDlg::CheckWebAuthority(const std::wstring& userName, const std::wstring& password) {
  UpdateData(true);
  tessaly::WebAuthorityQuery query;
  query.deviceIp = SystemAnsiText(m_strDevIp);
  query.devicePort = SystemAnsiText(m_strDevPort);
  query.model = SystemAnsiText(m_strDevModel);
  query.userName = SystemAnsiText(userName);
  query.password = SystemAnsiText(password);
  CHttpRequestGetter http;
  const tessaly::WebAuthority result = tessaly::CheckWebAuthority(http, query, m_strBasicAuth);
  // An empty password never reaches the device; the IP field shows the
  // device's current address again before the caller's message.
  if (result == tessaly::WebAuthority::kEmptyPassword) m_ipAddress.SetAddress(m_dwOrigIp);
  return tessaly::WebAuthorityAsInt(result);
}
