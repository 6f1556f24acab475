// The upgrade panel's window: template, fonts, colours, key filtering.
// The transports come with the upgrade work.
#include "upgrade/upgrade_dialog_win.h"

#include "res/resource.h"

namespace {
constexpr COLORREF kPanelColour = RGB(248, 248, 248);
const wchar_t kNote[] =
    L"The upgrading process will be 1 to 10 minutes, please don't disconnect power to the device during the "
    L"process. The device reboots automatically after upgrading.";
}  // namespace

CDlgUpgrade::CDlgUpgrade() : CDialog(IDD_UPGRADE) {
  m_brushBack = ::CreateSolidBrush(kPanelColour);
  m_progress.m_bShowText = 0;
  m_progress.m_nRangeLow = 0;
  m_progress.m_nRangeHigh = 100;
  m_progress.m_nStepSize = 10;
  m_progress.m_nPosition = 0;
  m_progress.m_clrFrom = 0x00FF00;
  m_progress.m_clrTo = 0xFF0000;
  m_progress.m_clrBack = ::GetSysColor(COLOR_BTNFACE);
  m_progress.m_clrLabel = 0;
}

CDlgUpgrade::~CDlgUpgrade() {
  if (m_font != nullptr) ::DeleteObject(m_font);
  if (m_brushBack != nullptr) ::DeleteObject(m_brushBack);
}

const MessageMap* CDlgUpgrade::GetMessageMap() const {
  static const MessageMapEntry entries[] = {
      OnMessageEntry<&CDlgUpgrade::OnPaint>(WM_PAINT),
      OnCtlColorEntry<&CDlgUpgrade::OnCtlColor>(),
  };
  static const MessageMap map = {CDialog::GetMessageMap(), entries, 2};
  return &map;
}

void CDlgUpgrade::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_UPG_FILE_PATH, m_strFilePath);
  DDX_Control(dx, IDC_UPG_PROGRESS, m_progress);
  DDX_Text(dx, IDC_UPG_USERNAME, m_strUserName);
  DDX_Text(dx, IDC_UPG_PASSWORD, m_strPassword);
}

BOOL CDlgUpgrade::OnInitDialog() {
  CDialog::OnInitDialog();
  m_font = ::CreateFontW(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"microsoft yahei");
  for (UINT id : {IDC_UPG_LABEL_FILE, IDC_UPG_FILE_PATH, IDC_UPG_LABEL_STATUS, IDC_UPG_LABEL_USERNAME,
                  IDC_UPG_USERNAME, IDC_UPG_LABEL_PASSWORD, IDC_UPG_PASSWORD, IDC_UPG_LABEL_NOTE, IDC_UPG_NOTE}) {
    ::SendDlgItemMessageW(m_hWnd, static_cast<int>(id), WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
  }
  ShowIdleProgress();
  SetDlgItemText(IDC_UPG_NOTE, kNote);
  UpdateData(false);
  return TRUE;
}

BOOL CDlgUpgrade::PreTranslateMessage(MSG* msg) {
  // Enter, Escape and Space never reach the panel's controls.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE)) {
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CDlgUpgrade::OnSdkLoginResult(int) {}
void CDlgUpgrade::OnSdkUpgradeStage() {}

void CDlgUpgrade::ResetProgress() {
  if (m_progress.m_hWnd == nullptr) return;
  m_progress.SetRange(0, 100);
  m_progress.SetPosition(0);
}

void CDlgUpgrade::ShowIdleProgress() {
  m_progress.m_bShowText = 0;
  m_progress.m_clrFrom = 0xFFFFFF;
  m_progress.m_clrTo = 0xF0F0F0;
  m_progress.SetRange(0, 100);
  m_progress.SetPosition(99);
}

void CDlgUpgrade::ShowActiveProgress(int position) {
  m_progress.m_bShowText = 1;
  m_progress.m_clrFrom = 0x00FF00;
  m_progress.m_clrTo = 0xFF0000;
  m_progress.SetPosition(position);
}

LRESULT CDlgUpgrade::OnPaint(WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client = GetClientRect();
  ::FillRect(dc, &client, m_brushBack);
  ::EndPaint(m_hWnd, &ps);
  return 0;
}

HBRUSH CDlgUpgrade::OnCtlColor(HDC dc, HWND control, UINT type) {
  if (type == CTLCOLOR_STATIC) {
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    return m_brushBack;
  }
  return reinterpret_cast<HBRUSH>(DefWindowProc(WM_CTLCOLORMSGBOX + type, reinterpret_cast<WPARAM>(dc),
                                                reinterpret_cast<LPARAM>(control)));
}
