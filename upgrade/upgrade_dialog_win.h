// CDlgUpgrade: the firmware-upgrade panel, a borderless child dialog the
// main window shows in place of the network fields when Upgrade is picked.
#pragma once

#include <string>

#include "controls/gradient_progress_ctrl_win.h"
#include "framework/controls.h"
#include "framework/dialog.h"

class COrvikDlg;

class CDlgUpgrade : public CDialog {
 public:
  CDlgUpgrade();
  ~CDlgUpgrade() override;
  const MessageMap* GetMessageMap() const override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // Continuations of the device SDK path, called by the main window.
  void OnSdkLoginResult(int ok);
  void OnSdkUpgradeStage();
  // Back to range 0..100 at position 0 (a new device was picked).
  void ResetProgress();
  // The two looks of the bar: idle (pale, almost full, no text) and active
  // (green to blue with the percentage) at `position`.
  void ShowIdleProgress();
  void ShowActiveProgress(int position);

  COrvikDlg* m_pMainDlg = nullptr;
  HFONT m_font = nullptr;
  std::wstring m_strFilePath;
  CGradientProgressCtrl m_progress;
  std::wstring m_strUserName = L"admin";
  std::wstring m_strPassword;
  // The password copy handed to an upgrade worker.
  std::wstring m_strWorkPassword;
  HBRUSH m_brushBack = nullptr;

 private:
  LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
};
