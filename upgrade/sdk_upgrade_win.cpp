// The device SDK path of the upgrade panel: the login's outcome hands the
// package to the library, and the library's upgrade events, which the main
// window records as the stage, move the bar and end the upgrade.
#include "app/orvik_dlg_win.h"
#include "framework/message_box.h"
#include "netconfig/ansi_text_win.h"
#include "upgrade/upgrade_dialog_win.h"

namespace {

// m_nSdkUpgradeStage: the last upgrade event, or -1 once a progress or
// failure event has been shown.
constexpr int kStageProgress = 0;
constexpr int kStageFinished = 1;
constexpr int kStageFailed = 2;
constexpr int kStageShown = -1;
constexpr int kFinishedPercent = 100;

}  // namespace

void CDlgUpgrade::OnSdkLoginResult(int ok) {
  UpdateData(true);
  if (m_pMainDlg == nullptr) return;
  COrvikDlg& main = *m_pMainDlg;
  if (ok == 0) {
    SetUpgrading(0);
    m_strPassword.clear();
    SetBusy(0);
    UpdateData(false);
    AppMessageBox(L"Password error!");
    return;
  }
  if (main.m_hSdkLogin == 0) return;
  if (m_libraryCalls.sdkUpgrade(main.m_hSdkLogin, SystemAnsiText(m_strFilePath).c_str()) != 0) {
    SetUpgrading(1);
    return;
  }
  // Refused at once (the package cannot be read, is empty, or its path is
  // too long): no event will follow, so the upgrade ends here as a failed
  // one does, instead of leaving the panel busy with no outcome.
  main.m_nSdkUpgradeStage = kStageShown;
  m_progress.SetPosition(0);
  EndSdkUpgrade(true);
}

void CDlgUpgrade::OnSdkUpgradeStage() {
  if (m_pMainDlg == nullptr) return;
  COrvikDlg& main = *m_pMainDlg;
  switch (main.m_nSdkUpgradeStage) {
    case kStageProgress:
      ShowActiveProgress(main.m_sdkContext.progressValue);
      main.m_nSdkUpgradeStage = kStageShown;
      break;
    case kStageFinished:
      // The stage stays 1: a disconnect of the restarting device is no news.
      ShowActiveProgress(kFinishedPercent);
      EndSdkUpgrade(false);
      break;
    case kStageFailed:
      main.m_nSdkUpgradeStage = kStageShown;
      m_progress.SetPosition(0);
      EndSdkUpgrade(true);
      break;
    default:
      break;
  }
}

void CDlgUpgrade::EndSdkUpgrade(bool failed) {
  m_pMainDlg->SdkLogout();
  SetUpgrading(0);
  SetBusy(0);
  m_strFilePath.clear();
  m_strPassword.clear();
  UpdateData(false);
  if (failed) AppMessageBox(L"Upgrade fail!");
}
