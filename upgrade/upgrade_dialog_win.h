// CDlgUpgrade: the firmware-upgrade panel, a borderless child dialog the
// main window shows in place of the network fields when Upgrade is picked.
// It checks the input, picks a transport by the selected device's type code
// and hands the upgrade to its UpgradeEngine; the engine's reports come
// back through PanelSink as messages to this window, so every member and
// control is touched on the user-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "controls/gradient_progress_ctrl_win.h"
#include "controls/png_button_win.h"
#include "devlibs/devlib_types.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "upgrade/upgrade_engine_win.h"
#include "upgrade/upgrade_sink.h"

class COrvikDlg;
class PanelSink;

// The messages PanelSink sends to the panel (wParam: which call).
constexpr UINT WM_UPGRADE_SINK = WM_APP + 0x161;

class CDlgUpgrade : public CDialog {
 public:
  CDlgUpgrade();
  ~CDlgUpgrade() override;
  const MessageMap* GetMessageMap() const override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // Button 1036: checks the input and starts the transport of the selected
  // device's type code.
  void OnUpgrade();
  // Button 1033: the open-file dialog for the package.
  void OnBrowse();
  // Continuations of the device SDK path, called by the main window.
  void OnSdkLoginResult(int ok);
  void OnSdkUpgradeStage();
  // Back to range 0..100 at position 0 (a new device was picked).
  void ResetProgress();
  // The two looks of the bar: idle (pale, almost full, no text) and active
  // (green to blue with the percentage) at `position`.
  void ShowIdleProgress();
  void ShowActiveProgress(int position);
  // Ends an upgrade as `outcome` says: the result, the message and the
  // resets in the outcome's order.
  void ApplyOutcome(const tessaly::UpgradeOutcome& outcome);

  COrvikDlg* m_pMainDlg = nullptr;
  HFONT m_font = nullptr;
  std::wstring m_strFilePath;
  CGradientProgressCtrl m_progress;
  std::wstring m_strUserName = L"admin";
  std::wstring m_strPassword;
  HBRUSH m_brushBack = nullptr;
  volatile LONG m_nProgress = 0;  // written only with an interlocked exchange
  int m_nResult = 0;
  std::wstring m_strWorkFile;
  // The password copy handed to an upgrade worker.
  std::wstring m_strWorkPassword;
  // 1 until the window is destroyed, which asks the worker to stop.
  int m_bRun = 1;
  // The KEL path's connect event and server connection (closed with the
  // window).
  HANDLE m_hKelEvent = nullptr;
  DevLibHandle m_hKelServer = kNoDevLibHandle;
  CPngButton m_btnBrowse;
  CPngButton m_btnUpgrade;

  // Runs the stream transports (and, later, the library paths).
  UpgradeEngine m_engine;

 private:
  LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
  LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
  LRESULT OnSinkCall(WPARAM wParam, LPARAM lParam);
  // Empty the member and push the members into the controls.
  void ClearFilePath();
  void ClearUserName();
  void ClearPassword();
  // The main window's upgrade flags.
  void SetBusy(int busy);
  void SetUpgrading(int upgrading);
  // Starts a stream transport of `kind` on the engine.
  void StartStreamUpgrade(tessaly::UpgradeTransportKind kind, int typeCode);
  // The KEL path once the package name fits.
  void StartKelUpgrade();

  std::shared_ptr<PanelSink> m_sink;
  // From a transport's start until its outcome has been applied here.
  bool m_bTransportRunning = false;
  bool m_bClosing = false;
};
