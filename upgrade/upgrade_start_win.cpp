// The Upgrade and Browse buttons: every check in its order with its message,
// the transport by type code, the KEL path's package-name check, and the
// start of a stream transport on the engine.
#include <windows.h>
// commdlg.h needs the Windows types first.
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "app/orvik_dlg_win.h"
#include "framework/message_box.h"
#include "netconfig/ansi_text_win.h"
#include "netconfig/validation.h"
#include "res/resource.h"
#include "upgrade/package_name.h"
#include "upgrade/panel_sink_win.h"
#include "upgrade/upgrade_dialog_win.h"

using tessaly::UpgradeTransportKind;

namespace {

// The file types of the open-file dialog, "|"-separated as written: the
// first two names are the words for all files and for pictures.
const wchar_t kPackageFilter[] =
    L"\u6240\u6709\u6587\u4EF6 (*.*)|*.*|\u56FE\u7247 (*.gif;*.jpg)|*.gif;*.jpg|HTML (*.HTM;*.HTML)|*.HTM;*.HTML|"
    L"PACKAGE (*.package)|*.package|FLS (*.FLS)|*.FLS||";
// Room for the longest path the system hands back.
constexpr DWORD kPathChars = 32768;
constexpr std::size_t kMaxPasswordChars = 31;
constexpr int kFirstSdkLoginFlagType = 800;  // 800 to 899 log in with flag 1, 500 to 699 with 0

bool CanOpenForReading(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

// The lowest byte of the selected device's address: 0 or 255 means that no
// device is selected.
bool DeviceSelected(DWORD address) {
  const DWORD lowest = address & 0xFF;
  return lowest != 0 && lowest != 255;
}

}  // namespace

void CDlgUpgrade::OnUpgrade() {
  UpdateData(true);
  if (m_pMainDlg == nullptr) return;
  COrvikDlg& main = *m_pMainDlg;
  if (!DeviceSelected(main.m_dwOrigIp)) {
    AppMessageBox(L"Please choose the device!");
    SetBusy(0);
    return;
  }
  if (m_strFilePath.empty()) {
    SetBusy(0);
    AppMessageBox(L"Please select file!");
    return;
  }
  if (main.m_bUpgradeBusy == 0 && !CanOpenForReading(m_strFilePath)) {
    SetBusy(0);
    AppMessageBox(L"Invalid uploading file!");
    ClearFilePath();
    return;
  }
  if (m_strUserName != L"admin") {
    AppMessageBox(L"Please enter the administrator account!");
    ClearUserName();
    ::SetFocus(GetDlgItem(IDC_UPG_USERNAME));
    return;
  }
  if (m_strPassword.size() > kMaxPasswordChars) {
    AppMessageBox(L"Enter password no more than 31 character!");
    ClearPassword();
    return;
  }
  SetBusy(1);

  const int typeCode = tessaly::ReadFieldInteger(main.m_strDevType);
  const UpgradeTransportKind kind = tessaly::ChooseUpgradeTransport(typeCode);
  if (kind == UpgradeTransportKind::kOnvifRefused) {
    AppMessageBox(L"Onvif Device does not support to upgrade!!");
    SetBusy(0);
    m_strFilePath.clear();
    m_strPassword.clear();
    UpdateData(false);
    return;
  }
  if (kind == UpgradeTransportKind::kDeviceSdk) {
    if (main.m_bUpgrading != 0) {
      AppMessageBox(L"the device is upgrading!!");
      return;
    }
    main.m_nSdkOperation = kSdkOperationUpgrade;
    main.m_nSdkLoginFlag = typeCode >= kFirstSdkLoginFlagType ? 1 : 0;
    // Every SDK upgrade starts at stage 0, so a connection lost before its
    // first upgrade event gives "Connect fail!", not only in the run's first.
    main.m_nSdkUpgradeStage = 0;
    // The upgrade goes on when the login event arrives (OnSdkLoginResult).
    main.SdkLogin(m_strUserName, m_strPassword);
    return;
  }

  if (m_strPassword.empty()) {
    SetUpgrading(0);
    SetBusy(0);
    ClearPassword();
    AppMessageBox(L"Password error!");
    return;
  }
  if (main.m_bUpgrading != 0 || m_bTransportRunning) {
    AppMessageBox(L"the device is upgrading!!");
    return;
  }
  if (main.CheckWebAuthority(m_strUserName, m_strPassword) == 0) {
    SetUpgrading(0);
    SetBusy(0);
    ClearPassword();
    AppMessageBox(L"Password error!");
    return;
  }

  if (kind == UpgradeTransportKind::kKel) {
    if (!tessaly::PackageFitsFirmware(m_strFilePath, main.m_strDevFirmware)) {
      AppMessageBox(L"Upgrade package error!");
      return;
    }
    m_strWorkFile = m_strFilePath;
    StartKelUpgrade();
    return;
  }
  StartStreamUpgrade(kind, typeCode);
}

void CDlgUpgrade::StartStreamUpgrade(UpgradeTransportKind kind, int typeCode) {
  ::InterlockedExchange(&m_nProgress, 0);
  m_nResult = 0;
  m_strWorkFile = m_strFilePath;
  m_strWorkPassword = m_strPassword;
  tessaly::UpgradeJob job;
  job.deviceIp = SystemAnsiText(m_pMainDlg->m_strDevIp);
  job.devicePort = SystemAnsiText(m_pMainDlg->m_strDevPort);
  job.typeCode = typeCode;
  job.packagePath = m_strWorkFile;
  job.userName = SystemAnsiText(m_strUserName);
  job.password = SystemAnsiText(m_strWorkPassword);
  m_bTransportRunning = true;
  if (!m_engine.Start(kind, job, m_sink)) {
    m_bTransportRunning = false;
    AppMessageBox(L"the device is upgrading!!");
  }
}

void CDlgUpgrade::OnBrowse() {
  // What was typed into the other fields stays: the members are refreshed
  // before they are pushed back.
  UpdateData(true);
  std::wstring filter = kPackageFilter;
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  std::vector<wchar_t> path(kPathChars, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = m_hWnd;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = kPathChars;
  dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (::GetOpenFileNameW(&dialog)) m_strFilePath = path.data();
  UpdateData(false);
}

void CDlgUpgrade::ClearFilePath() {
  m_strFilePath.clear();
  UpdateData(false);
}

void CDlgUpgrade::ClearUserName() {
  m_strUserName.clear();
  UpdateData(false);
}

void CDlgUpgrade::ClearPassword() {
  m_strPassword.clear();
  UpdateData(false);
}
