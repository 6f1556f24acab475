// The Upgrade and Browse buttons: every check in its order with its message,
// the transport by type code and the KEL path's package-name check; the
// transport then runs on the engine.
#include <windows.h>
// commdlg.h needs the Windows types first.
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "framework/message_box.h"
#include "netconfig/validation.h"
#include "res/resource.h"
#include "upgrade/package_name.h"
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
  UpgradePanelHost& host = *m_pMainDlg;
  const UpgradeTarget device = host.SelectedUpgradeTarget();
  if (!DeviceSelected(device.origIp)) {
    AppMessageBox(L"Please choose the device!");
    SetBusy(0);
    return;
  }
  if (m_strFilePath.empty()) {
    SetBusy(0);
    AppMessageBox(L"Please select file!");
    return;
  }
  if (host.UpgradeBusy() == 0 && !CanOpenForReading(m_strFilePath)) {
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

  const int typeCode = tessaly::ReadFieldInteger(device.type);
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
    if (host.Upgrading() != 0) {
      AppMessageBox(L"the device is upgrading!!");
      return;
    }
    if (m_bTransportRunning) {
      // Pressed again while the login is still under way: the new login
      // replaces it. Any other upgrade keeps the engine.
      if (m_runningKind != UpgradeTransportKind::kDeviceSdk) {
        AppMessageBox(L"the device is upgrading!!");
        return;
      }
      StopTransport();
    }
    host.BeginSdkUpgrade(tessaly::SdkUpgradeLoginFlag(typeCode));
    // The upgrade goes on when the login's answer arrives, on the engine.
    StartTransport(kind, typeCode, device);
    return;
  }

  if (m_strPassword.empty()) {
    SetUpgrading(0);
    SetBusy(0);
    ClearPassword();
    AppMessageBox(L"Password error!");
    return;
  }
  if (host.Upgrading() != 0 || m_bTransportRunning) {
    AppMessageBox(L"the device is upgrading!!");
    return;
  }
  if (host.CheckWebAuthority(m_strUserName, m_strPassword) == 0) {
    SetUpgrading(0);
    SetBusy(0);
    ClearPassword();
    AppMessageBox(L"Password error!");
    return;
  }
  if (kind == UpgradeTransportKind::kKel && !tessaly::PackageFitsFirmware(m_strFilePath, device.firmware)) {
    AppMessageBox(L"Upgrade package error!");
    return;
  }
  StartTransport(kind, typeCode, device);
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
