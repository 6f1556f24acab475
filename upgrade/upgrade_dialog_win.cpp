// The upgrade panel's window: template, fonts, colours, skin buttons, key
// filtering, the two looks of the bar, the engine's reports, and the stop
// of a running upgrade when the window goes.
#include "upgrade/upgrade_dialog_win.h"

#include "controls/skin_path_win.h"
#include "framework/message_box.h"
#include "netconfig/ansi_text_win.h"
#include "res/resource.h"
#include "upgrade/panel_sink_win.h"

namespace {
constexpr COLORREF kPanelColour = RGB(248, 248, 248);
// How long a closing panel waits for a running worker before ending it (a
// KEL connect thread is left to end by itself instead).
constexpr DWORD kWorkerStopWaitMs = 2000;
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
  UseLibraryCalls(UpgradeLibraryCalls{});
}

CDlgUpgrade::~CDlgUpgrade() {
  // A window destroyed from the base class's destructor no longer reaches
  // OnDestroy: the worker is silenced and stopped here first.
  StopUpgrade();
  m_libraryConnections->CloseKelServer();
  if (m_font != nullptr) ::DeleteObject(m_font);
  if (m_brushBack != nullptr) ::DeleteObject(m_brushBack);
}

const MessageMap* CDlgUpgrade::GetMessageMap() const {
  static const MessageMapEntry entries[] = {
      OnMessageEntry<&CDlgUpgrade::OnPaint>(WM_PAINT),
      OnCtlColorEntry<&CDlgUpgrade::OnCtlColor>(),
      OnMessageEntry<&CDlgUpgrade::OnDestroy>(WM_DESTROY),
      OnMessageEntry<&CDlgUpgrade::OnSinkCall>(WM_UPGRADE_SINK),
      OnCommandEntry<&CDlgUpgrade::OnUpgrade>(IDC_UPG_UPGRADE),
      OnCommandEntry<&CDlgUpgrade::OnBrowse>(IDC_UPG_BROWSE),
  };
  static const MessageMap map = {CDialog::GetMessageMap(), entries, sizeof entries / sizeof entries[0]};
  return &map;
}

void CDlgUpgrade::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_UPG_FILE_PATH, m_strFilePath);
  DDX_Control(dx, IDC_UPG_PROGRESS, m_progress);
  DDX_Text(dx, IDC_UPG_USERNAME, m_strUserName);
  DDX_Text(dx, IDC_UPG_PASSWORD, m_strPassword);
  DDX_Control(dx, IDC_UPG_BROWSE, m_btnBrowse);
  DDX_Control(dx, IDC_UPG_UPGRADE, m_btnUpgrade);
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
  m_btnUpgrade.SetImage(SkinFile(L"Upgrade.png"));
  m_btnBrowse.SetImage(SkinFile(L"Browse.png"));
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

LRESULT CDlgUpgrade::OnSinkCall(WPARAM call, LPARAM value) {
  if (m_bClosing || m_bSinkSilenced) return 0;
  switch (call) {
    case PanelSink::kStarted:
      SetUpgrading(1);
      break;
    case PanelSink::kProgress:
      ::InterlockedExchange(&m_nProgress, static_cast<LONG>(value));
      ShowActiveProgress(static_cast<int>(value));
      break;
    case PanelSink::kFinish:
      ApplyOutcome(*reinterpret_cast<const tessaly::UpgradeOutcome*>(value));
      break;
    case PanelSink::kLoginAnswered:
      // What was typed while the login ran is taken up, as every handler
      // that goes on from the fields does.
      UpdateData(true);
      break;
    case PanelSink::kIdleLook:
      ShowIdleProgress();
      break;
    default:
      break;
  }
  return 0;
}

void CDlgUpgrade::ApplyOutcome(const tessaly::UpgradeOutcome& outcome) {
  m_nResult = outcome.result;
  const bool messageFirst = outcome.order == tessaly::MessageOrder::kMessageFirst;
  if (messageFirst && !outcome.message.empty()) AppMessageBox(outcome.message);
  if (outcome.reset.clearUpgrading) SetUpgrading(0);
  if (outcome.reset.clearBusy) SetBusy(0);
  if (outcome.reset.clearPathAndPassword || outcome.reset.clearPath) m_strFilePath.clear();
  if (outcome.reset.clearPathAndPassword || outcome.reset.clearPassword) m_strPassword.clear();
  if (outcome.reset.barToZero) m_progress.SetPosition(0);
  UpdateData(false);
  if (!messageFirst && !outcome.message.empty()) AppMessageBox(outcome.message);
  // Only now may the next upgrade start: until the last box is gone, the
  // upgrade has not ended for the user.
  m_bTransportRunning = false;
}

void CDlgUpgrade::SetBusy(int busy) {
  if (m_pMainDlg != nullptr) m_pMainDlg->SetUpgradeBusy(busy);
}

void CDlgUpgrade::SetUpgrading(int upgrading) {
  if (m_pMainDlg != nullptr) m_pMainDlg->SetUpgrading(upgrading);
}

void CDlgUpgrade::UseLibraryCalls(const UpgradeLibraryCalls& calls) {
  if (m_libraryConnections) m_libraryConnections->CloseKelServer();
  m_libraryConnections = RegisterDeviceLibraryTransports(m_engine, calls);
}

void CDlgUpgrade::StartTransport(tessaly::UpgradeTransportKind kind, int typeCode, const UpgradeTarget& device) {
  ::InterlockedExchange(&m_nProgress, 0);
  m_nResult = 0;
  m_strWorkFile = m_strFilePath;
  m_strWorkPassword = m_strPassword;
  tessaly::UpgradeJob job;
  job.deviceIp = SystemAnsiText(device.ip);
  job.devicePort = SystemAnsiText(device.port);
  job.typeCode = typeCode;
  job.packagePath = m_strWorkFile;
  job.userName = SystemAnsiText(m_strUserName);
  job.password = SystemAnsiText(m_strWorkPassword);
  m_sink = std::make_shared<PanelSink>(m_hWnd);
  m_bTransportRunning = true;
  m_runningKind = kind;
  if (!m_engine.Start(kind, job, m_sink)) {
    m_bTransportRunning = false;
    AppMessageBox(L"the device is upgrading!!");
  }
}

void CDlgUpgrade::StopTransport() {
  if (m_sink) m_sink->Detach();
  // The stop serves the calls the worker sends meanwhile; they are dropped.
  m_bSinkSilenced = true;
  m_engine.Stop(kWorkerStopWaitMs);
  m_bSinkSilenced = false;
  m_bTransportRunning = false;
}

void CDlgUpgrade::StopUpgrade() {
  // The worker is told to stop and its reports are silenced before the
  // wait, so nothing it still sends reaches a window on its way out.
  m_bClosing = true;
  m_bRun = 0;
  if (m_sink) m_sink->Detach();
  m_engine.Stop(kWorkerStopWaitMs);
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

LRESULT CDlgUpgrade::OnDestroy(WPARAM wParam, LPARAM lParam) {
  DefWindowProc(WM_DESTROY, wParam, lParam);
  StopUpgrade();
  // The library's close waits for its thread; no progress callback runs
  // after it.
  m_libraryConnections->CloseKelServer();
  return 0;
}
