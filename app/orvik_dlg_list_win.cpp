// The device list: the columns of the mode, and the handlers through which
// the user works with a row, the DHCP box, the two tabs and the port fields.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>

#include "app/orvik_dlg_win.h"
#include "core/dotted_address.h"
#include "core/type_codes.h"
#include "discovery/device_rows.h"
#include "discovery/device_web_address.h"
#include "framework/message_box.h"
#include "res/resource.h"

namespace {

using tessaly::ListLayout;

constexpr DWORD kGridAndFullRowSelect = 0x21;
constexpr UINT kDetailAddressFields[] = {IDC_IP, IDC_NETMASK, IDC_GATEWAY, IDC_DNS};
ListLayout LayoutOf(int searchType) { return searchType == 0 ? ListLayout::Old : ListLayout::New; }

// What the list view adds around a cell's text (its own auto-size adds the
// same), so a column this much wider than a text shows it whole.
constexpr int kCellTextPadding = 12;

// Width of `text` at `font` (the system font when null, as a control without
// a font of its own draws).
int TextWidth(HFONT font, const wchar_t* text) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return size.cx;
}

// The column's width, widened where its widest text would not fit at `font`.
int DefaultColumnWidth(const tessaly::ListColumn& column, HFONT font) {
  if (column.widestText == nullptr) return column.width;
  return std::max(column.width, TextWidth(font, column.widestText) + kCellTextPadding);
}

}  // namespace

// The widths are the defaults; saved widths (SetColumnCount) replace them.
void COrvikDlg::SetUpDeviceColumns() {
  m_listDevices.SetExtendedStyle(kGridAndFullRowSelect);
  ListLayout layout = LayoutOf(m_nSearchType);
  // The font the list is given once the columns stand, or its own.
  HFONT font = m_hControlFont != nullptr ? m_hControlFont
                                         : reinterpret_cast<HFONT>(m_listDevices.SendMessage(WM_GETFONT, 0, 0));
  int index = 0;
  for (const tessaly::ListColumn& column : tessaly::ColumnsOf(layout)) {
    m_listDevices.InsertColumn(index++, column.heading, LVCFMT_LEFT, DefaultColumnWidth(column, font));
  }
  m_listDevices.SetColumnCount(static_cast<int>(tessaly::ColumnCountOf(layout)));
}

namespace {
int RowUnderCursor(const CListCtrl& list) {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(list.m_hWnd, &cursor);
  return list.HitTest(cursor);
}
}  // namespace

void COrvikDlg::OnDeviceClick(NMHDR*, LRESULT* result) {
  *result = 0;
  m_nSelectedRow = RowUnderCursor(m_listDevices);
  if (m_nSelectedRow < 0) return;
  UpdateData(true);
  auto text = [this](int column) { return m_listDevices.GetItemText(m_nSelectedRow, column); };
  if (m_nSearchType != 0) {
    using namespace tessaly;
    m_dwIp = DottedToNumber(text(kNewIp));
    m_dwOrigIp = DottedToNumber(text(kNewIp));
    m_dwNetmask = DottedToNumber(text(kNewNetmask));
    m_dwGateway = DottedToNumber(text(kNewGateway));
    m_dwDns = DottedToNumber(text(kNewDns));
    m_strDevIp = text(kNewIp);
    m_strDevPort = text(kNewHttpPort);
    m_strDevModel = text(kNewModel);
    m_strDevType = text(kNewType);
    m_strDevFirmware = text(kNewFirmware);
    m_strDevMac = text(kNewMac);
    m_strHttpPort = text(kNewHttpPort);
    m_strRtspPort = text(kNewRtspPort);
    m_strMobilePort = text(kNewChannels);
    m_strUserName = L"admin";
    m_strPassword.clear();
    m_upgradeDialog.m_strWorkPassword.clear();
    bool dhcpOff = text(kNewDhcp) == L"Close";
    m_bDhcp = dhcpOff ? 0 : 1;
    for (UINT id : kDetailAddressFields) EnableDlgItem(id, dhcpOff);
    const int typeCode = tessaly::TypeCodeOf(m_strDevType);
    m_editRtspPort.m_bLocked = tessaly::RtspPortLocked(typeCode) ? 1 : 0;
    // Filling the HTTP port field is a change of it, which for the tied
    // types carries it into the RTSP field, but only when its text differs
    // from what the field held: the RTSP field would then depend on the row
    // clicked before. The tie is applied here so that it never does.
    if (tessaly::RtspPortFollowsHttp(typeCode)) m_strRtspPort = m_strHttpPort;
    m_upgradeDialog.ResetProgress();
  } else {
    using namespace tessaly;
    m_dwIp = m_dwOrigIp = DottedToNumber(text(kOldIp));
    m_dwNetmask = DottedToNumber(text(kOldNetmask));
    m_dwGateway = OldModeGateway(text(kOldIp));
  }
  UpdateData(false);
}

void COrvikDlg::OnDeviceDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  int row = RowUnderCursor(m_listDevices);
  if (row < 0) return;
  bool newMode = m_nSearchType != 0;
  std::wstring ip = m_listDevices.GetItemText(row, newMode ? int{tessaly::kNewIp} : int{tessaly::kOldIp});
  std::wstring port = m_listDevices.GetItemText(row, newMode ? int{tessaly::kNewHttpPort} : int{tessaly::kOldHttpPort});
  // The texts come from the device: anything but a dotted address and a
  // port number opens nothing.
  const std::optional<std::wstring> address = tessaly::DeviceWebAddress(ip, port);
  if (!address) return;
  ::ShellExecuteW(nullptr, L"open", address->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void COrvikDlg::OnDhcpClicked() {
  UpdateData(true);
  for (UINT id : kDetailAddressFields) EnableDlgItem(id, m_bDhcp == 0);
}

namespace {
constexpr UINT kModifyTabControls[] = {IDC_LABEL_DNS,       IDC_DNS,       IDC_LABEL_IP,      IDC_IP,
                                       IDC_LABEL_NETMASK,   IDC_NETMASK,   IDC_LABEL_GATEWAY, IDC_GATEWAY,
                                       IDC_LABEL_HTTP_PORT, IDC_HTTP_PORT, IDC_LABEL_RTSP_PORT, IDC_RTSP_PORT,
                                       IDC_DHCP,            IDC_LABEL_PASSWORD, IDC_PASSWORD, IDC_LABEL_USERNAME,
                                       IDC_USERNAME,        IDC_MODIFY_IP};
constexpr UINT kUpgradeTabHides[] = {IDC_LABEL_DNS,       IDC_DNS,           IDC_LABEL_IP,       IDC_IP,
                                     IDC_LABEL_MAC,       IDC_MAC,           IDC_LABEL_NETMASK,  IDC_NETMASK,
                                     IDC_LABEL_GATEWAY,   IDC_GATEWAY,       IDC_LABEL_HTTP_PORT, IDC_HTTP_PORT,
                                     IDC_LABEL_RTSP_PORT, IDC_RTSP_PORT,     IDC_LABEL_MOBILE_PORT, IDC_MOBILE_PORT,
                                     IDC_DHCP,            IDC_LABEL_PASSWORD, IDC_PASSWORD,      IDC_USERNAME,
                                     IDC_LABEL_USERNAME,  IDC_MODIFY_IP};
}  // namespace

void COrvikDlg::OnModifyTab() {
  if (m_bUpgradeBusy != 0) {
    AppMessageBox(L"the device is upgrading!!");
    return;
  }
  m_upgradeDialog.ShowWindow(SW_HIDE);
  m_btnModifyTab.SetSelected(1);
  m_btnUpgradeTab.SetSelected(0);
  m_btnModifyTab.Invalidate(true);
  m_btnUpgradeTab.Invalidate(true);
  m_upgradeDialog.SetDlgItemText(IDC_UPG_PASSWORD, L"");
  for (UINT id : kModifyTabControls) ShowDlgItem(id, true);
}

void COrvikDlg::OnUpgradeTab() {
  m_btnModifyTab.SetSelected(0);
  m_btnUpgradeTab.SetSelected(1);
  m_btnModifyTab.Invalidate(true);
  m_btnUpgradeTab.Invalidate(true);
  m_upgradeDialog.ShowWindow(SW_SHOW);
  for (UINT id : kUpgradeTabHides) ShowDlgItem(id, false);
  SetDlgItemText(IDC_PASSWORD, L"");
}

void COrvikDlg::OnHttpPortChanged() {
  UpdateData(true);
  if (tessaly::RtspPortFollowsHttp(tessaly::TypeCodeOf(m_strDevType))) m_strRtspPort = m_strHttpPort;
  UpdateData(false);
}
