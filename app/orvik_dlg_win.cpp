// The main window's life: construction, initialisation (with the search
// engine of the mode and its receivers), control bindings, message map, and
// the orderly close.
#include "app/orvik_dlg_win.h"

#include "app/search_mode_win.h"
#include "controls/skin_path_win.h"
#include "core/dotted_address.h"
#include "devlibs/device_sdk.h"
#include "devlibs/onvif_lib.h"
#include "res/resource.h"

namespace {

// The colour of the brush that OnCtlColor hands to statics and buttons.
constexpr COLORREF kControlBackground = RGB(248, 248, 248);
// WM_CLOSE and OnDestroy end the dialog with this code, while the close button ends it with IDOK
// through CDialog::OnOK.
constexpr int kEndByCancel = IDCANCEL;  // 2

// Controls that get the "microsoft yahei" font, in the order they are set.
constexpr UINT kFontControls[] = {
    IDC_LABEL_IP,       IDC_IP,        IDC_LABEL_NETMASK, IDC_NETMASK,          IDC_LABEL_GATEWAY, IDC_GATEWAY,
    IDC_LABEL_DNS,      IDC_DNS,       IDC_LABEL_HTTP_PORT, IDC_HTTP_PORT,      IDC_LABEL_RTSP_PORT, IDC_RTSP_PORT,
    IDC_LABEL_MOBILE_PORT, IDC_MOBILE_PORT, IDC_DHCP,     IDC_LABEL_USERNAME, IDC_USERNAME,      IDC_LABEL_PASSWORD,
    IDC_PASSWORD,       IDC_LIST_DEVICES};

// New-mode fields that Old mode hides.
constexpr UINT kNewModeOnlyControls[] = {
    IDC_LABEL_DNS,      IDC_DNS,         IDC_LABEL_HTTP_PORT, IDC_HTTP_PORT,   IDC_LABEL_RTSP_PORT, IDC_RTSP_PORT,
    IDC_LABEL_MOBILE_PORT, IDC_MOBILE_PORT, IDC_DHCP,        IDC_LABEL_USERNAME, IDC_USERNAME,      IDC_LABEL_PASSWORD,
    IDC_PASSWORD,       IDC_LABEL_DHCP};

// Old mode shows these explicitly and then hides every New-only control.
constexpr UINT kAddressFieldsWithLabels[] = {IDC_LABEL_IP, IDC_IP, IDC_LABEL_NETMASK, IDC_NETMASK, IDC_LABEL_GATEWAY, IDC_GATEWAY};

}  // namespace

COrvikDlg::COrvikDlg() : CDialog(IDD_MAIN, nullptr) {
  m_dwNetmask = tessaly::DottedToNumber(L"255.255.255.0");
  m_hIcon = ::LoadIconW(ResourceInstance(), MAKEINTRESOURCEW(IDI_MAIN));
  QV_NET_Startup();
  QV_NET_SetWaitTime(5, 0, 10);
  TM_NET_Startup();
  TM_NET_SetWaitTime(5, 0, 10);
  // The window owns this brush and the control font; the destructor deletes both.
  m_hBackBrush = ::CreateSolidBrush(kControlBackground);
  // The title static (hidden by the template) keeps the system colours on a
  // transparent background.
  m_title.m_clrText = ::GetSysColor(COLOR_BTNTEXT);
  m_title.m_clrBack = ::GetSysColor(COLOR_BTNFACE);
  m_title.m_brush = ::CreateSolidBrush(m_title.m_clrBack);
  m_title.m_bTransparent = 1;
}

COrvikDlg::~COrvikDlg() {
  if (m_hControlFont != nullptr) ::DeleteObject(m_hControlFont);
  if (m_hBackBrush != nullptr) ::DeleteObject(m_hBackBrush);
}

const MessageMap* COrvikDlg::GetMessageMap() const {
  // These are built once, on the first call. Messages not listed fall through to CDialog's map,
  // and IDC_OLD_MODIFY and IDC_UNUSED_1045 go to OnNothing, so their clicks do nothing here.
  static const MessageMapEntry entries[] = {
      OnMessageEntry<&COrvikDlg::OnPaint>(WM_PAINT),
      OnCtlColorEntry<&COrvikDlg::OnCtlColor>(),
      OnMessageEntry<&COrvikDlg::OnQueryDragIcon>(WM_QUERYDRAGICON),
      OnMessageEntry<&COrvikDlg::OnLButtonDown>(WM_LBUTTONDOWN),
      OnMessageEntry<&COrvikDlg::OnEraseBkgnd>(WM_ERASEBKGND),
      OnMessageEntry<&COrvikDlg::OnTimer>(WM_TIMER),
      OnCommandEntry<&COrvikDlg::OnSearch>(IDC_SEARCH),
      OnMessageEntry<&COrvikDlg::OnClose>(WM_CLOSE),
      OnMessageEntry<&COrvikDlg::OnDestroy>(WM_DESTROY),
      OnNotifyEntry<&COrvikDlg::OnDeviceDoubleClick>(IDC_LIST_DEVICES, NM_DBLCLK),
      OnCommandEntry<&COrvikDlg::OnModifyIp>(IDC_MODIFY_IP),
      OnNotifyEntry<&COrvikDlg::OnDeviceClick>(IDC_LIST_DEVICES, NM_CLICK),
      OnCommandEntry<&COrvikDlg::OnDhcpClicked>(IDC_DHCP),
      OnCommandEntry<&COrvikDlg::OnCloseButton>(IDC_CLOSE),
      OnCommandEntry<&COrvikDlg::OnMinimizeButton>(IDC_MINIMIZE),
      OnCommandEntry<&COrvikDlg::OnModifyTab>(IDC_TAB_MODIFY),
      OnCommandEntry<&COrvikDlg::OnUpgradeTab>(IDC_TAB_UPGRADE),
      OnCommandEntry<&COrvikDlg::OnHttpPortChanged>(IDC_HTTP_PORT, EN_CHANGE),
      OnCommandEntry<&COrvikDlg::OnSearchTypeChanged>(IDC_SEARCH_TYPE, CBN_SELCHANGE),
      OnCommandEntry<&COrvikDlg::OnNewButton>(IDC_NEW),
      OnCommandEntry<&COrvikDlg::OnOldButton>(IDC_OLD),
      OnCommandEntry<&COrvikDlg::OnNothing>(IDC_OLD_MODIFY),
      OnCommandEntry<&COrvikDlg::OnNothing>(IDC_UNUSED_1045),
  };
  static const MessageMap map = {CDialog::GetMessageMap(), entries, sizeof entries / sizeof entries[0]};
  return &map;
}

// UpdateData(true) runs this to read the controls into the members, and UpdateData(false) to write
// them back. The MAC field binds to m_strMac, not to m_strDevMac, which a row click fills.
void COrvikDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_LIST_DEVICES, m_listDevices);
  DDX_IPAddress(dx, IDC_ORIG_IP, m_dwOrigIp);
  DDX_IPAddress(dx, IDC_IP, m_dwIp);
  DDX_IPAddress(dx, IDC_NETMASK, m_dwNetmask);
  DDX_IPAddress(dx, IDC_GATEWAY, m_dwGateway);
  DDX_Check(dx, IDC_DHCP, m_bDhcp);
  DDX_Control(dx, IDC_CLOSE, m_btnClose);
  DDX_Control(dx, IDC_TITLE, m_title);
  DDX_Control(dx, IDC_MINIMIZE, m_btnMinimize);
  DDX_IPAddress(dx, IDC_DNS, m_dwDns);
  DDX_Text(dx, IDC_HTTP_PORT, m_strHttpPort);
  DDX_Text(dx, IDC_RTSP_PORT, m_strRtspPort);
  DDX_Text(dx, IDC_MOBILE_PORT, m_strMobilePort);
  DDX_Text(dx, IDC_PASSWORD, m_strPassword);
  DDX_Text(dx, IDC_USERNAME, m_strUserName);
  DDX_Control(dx, IDC_TAB_MODIFY, m_btnModifyTab);
  DDX_Control(dx, IDC_TAB_UPGRADE, m_btnUpgradeTab);
  DDX_Control(dx, IDC_SEARCH, m_btnSearch);
  DDX_Control(dx, IDC_MODIFY_IP, m_btnModifyIp);
  DDX_Control(dx, IDC_HTTP_PORT, m_editHttpPort);
  DDX_Control(dx, IDC_RTSP_PORT, m_editRtspPort);
  DDX_Control(dx, IDC_MOBILE_PORT, m_editMobilePort);
  DDX_Control(dx, IDC_SEARCH_TYPE, m_comboSearchType);
  DDX_Control(dx, IDC_NEW, m_btnNew);
  DDX_Control(dx, IDC_OLD_MODIFY, m_btnOldModify);
  DDX_Control(dx, IDC_IP, m_ipAddress);
  DDX_Text(dx, IDC_MAC, m_strMac);
  DDX_Control(dx, IDC_NETMASK, m_ipNetmask);
}

BOOL COrvikDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  // The mode is read first because the labels, the search engine, the columns and the shown
  // controls below all depend on it; 0 means Old and anything else New, and it doubles as the
  // combo index.
  m_nSearchType = ReadSearchType();
  m_comboSearchType.SetCurSel(m_nSearchType);

  m_btnNew.SetImage(SkinFile(L"new_old.png"));
  m_btnOldModify.SetImage(SkinFile(L"modify_old.png"));
  m_btnOldModify.SetSelected(1);
  // The tooltip names the other mode: "New" while in Old mode, "Old" while in New mode.
  m_btnNew.SetToolTipText(m_nSearchType == 0 ? L"New" : L"Old");

  m_upgradeDialog.Create(IDD_UPGRADE, this);
  m_upgradeDialog.m_pMainDlg = this;
  // MapWindowPoints turns the tab's two screen corners into client coordinates, so the upgrade
  // panel sits right under the modify tab, 250 by 400 pixels.
  RECT tab = m_btnModifyTab.GetWindowRect();
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&tab), 2);
  ::MoveWindow(m_upgradeDialog.m_hWnd, tab.left, tab.bottom, 250, 400, TRUE);

  SetWindowText(L"Tessaly");
  SetDlgItemText(IDC_SEARCH, L"Search");
  SetDlgItemText(IDC_MODIFY_IP, L"Modify IP");
  SetDlgItemText(IDC_LABEL_GATEWAY, L"GateWay");
  SetDlgItemText(IDC_LABEL_NETMASK, L"Subnet Mask");
  SetDlgItemText(IDC_LABEL_IP, L"IP Address");
  SetDlgItemText(IDC_LABEL_ORIG_IP, L"Old IP");
  bool newMode = m_nSearchType != 0;
  if (newMode) {
    SetDlgItemText(IDC_LABEL_DNS, L"DNS");
    SetDlgItemText(IDC_LABEL_HTTP_PORT, L"HTTP Port");
    SetDlgItemText(IDC_LABEL_RTSP_PORT, L"RTSP Port");
    SetDlgItemText(IDC_LABEL_DHCP, L"DHCP Enable");
  }
  ShowDlgItem(IDC_MULTI_NETMASK, newMode);
  ShowDlgItem(IDC_LABEL_MULTI_NETMASK, newMode);

  // The sink gets the window before the engine exists, so reply messages from the receivers always
  // have a window to go to.
  m_searchSink->SetWindow(m_hWnd);
  m_search = std::make_unique<SearchEngine>(newMode ? tessaly::ProtocolFamily::New : tessaly::ProtocolFamily::Old,
                                            m_searchSink, m_sockList, m_sockListEx);

  // Created before the columns, whose address and MAC widths are measured
  // in it; the controls get it below.
  m_hControlFont = ::CreateFontW(18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, L"microsoft yahei");
  // The columns come after the font is created, because the address and MAC widths are measured in
  // it.
  SetUpDeviceColumns();
  m_search->StartReceivers();

  // The font is only lent to the controls and stays owned by the window, which deletes it in its
  // destructor.
  for (UINT id : kFontControls) ::SendMessageW(GetDlgItem(id), WM_SETFONT, reinterpret_cast<WPARAM>(m_hControlFont), TRUE);

  m_btnModifyTab.SetImage(SkinFile(L"Tip.png"));
  m_btnModifyTab.SetSelected(1);
  m_btnUpgradeTab.SetImage(SkinFile(L"Tip1.png"));
  m_btnUpgradeTab.SetSelected(0);
  m_btnModifyIp.SetImage(SkinFile(L"modify.png"));
  m_btnSearch.SetImage(SkinFile(L"search.png"));
  m_btnClose.SetImage(SkinFile(L"close.png"));
  m_btnMinimize.SetImage(SkinFile(L"minimize.png"));

  // Old mode has no tabs and no DHCP, port or account fields; New mode hides only the Old-mode
  // modify button.
  if (!newMode) {
    ShowDlgItem(IDC_TAB_MODIFY, false);
    ShowDlgItem(IDC_TAB_UPGRADE, false);
    for (UINT id : kAddressFieldsWithLabels) ShowDlgItem(id, true);
    for (UINT id : kNewModeOnlyControls) ShowDlgItem(id, false);
  } else {
    ShowDlgItem(IDC_OLD_MODIFY, false);
  }
  return TRUE;
}

// Enter starts a search, and Escape (OnCancel) does nothing, so the window ends only through the
// close button, WM_CLOSE or WM_EXTERNAL_CLOSE.
void COrvikDlg::OnOK() { OnSearch(); }

void COrvikDlg::OnCancel() {}

// This path does not call StopReceivers itself; OnDestroy stops them when m_bRestarting is 0.
void COrvikDlg::OnCloseButton() { CDialog::OnOK(); }

void COrvikDlg::OnMinimizeButton() { ShowWindow(SW_MINIMIZE); }

// The receivers stop before the dialog ends, so no reply message is posted to a closing window.
void COrvikDlg::OnClose() {
  StopReceivers();
  EndDialog(kEndByCancel);
}

void COrvikDlg::OnDestroy() {
  // A running upgrade ends first: an SDK upgrade's session goes before the
  // libraries are cleaned up.
  m_upgradeDialog.StopUpgrade();
  // The order is upgrade, sessions, receivers and then the libraries, so no session outlives the
  // library it uses.
  m_networkChange.CloseSessions();
  if (m_bRestarting == 0) {
    StopReceivers();
    EndDialog(kEndByCancel);
  }
  // These pair with the Startup calls in the constructor.
  QV_NET_Cleanup();
  TM_NET_Cleanup();
  DefWindowProc(WM_DESTROY, 0, 0);
}
