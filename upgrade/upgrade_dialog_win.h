// CDlgUpgrade: the firmware-upgrade panel, a borderless child dialog the
// main window shows in place of the network fields when Upgrade is picked.
// It checks the input, picks a transport by the selected device's type code
// and hands the upgrade to its UpgradeEngine, which runs all five transports
// (the three streams, the device SDK and KEL libraries) on its worker
// thread; their reports come back through PanelSink as messages to this
// window, which turns them into the bar, the fields, the shared flags and
// the message boxes. What it needs of the main window goes through
// UpgradePanelHost. Every member and control is touched on the
// user-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "controls/gradient_progress_ctrl_win.h"
#include "controls/png_button_win.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "upgrade/library_transports_win.h"
#include "upgrade/upgrade_engine_win.h"
#include "upgrade/upgrade_library_calls_win.h"
#include "upgrade/upgrade_panel_host.h"
#include "upgrade/upgrade_sink.h"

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
  // Back to range 0..100 at position 0 (a new device was picked).
  void ResetProgress();
  // The two looks of the bar: idle (pale, almost full, no text) and active
  // (green to blue with the percentage) at `position`.
  void ShowIdleProgress();
  void ShowActiveProgress(int position);
  // Ends an upgrade as `outcome` says: the result, the message and the
  // resets in the outcome's order.
  void ApplyOutcome(const tessaly::UpgradeOutcome& outcome);
  // The device libraries the SDK and KEL transports call (the DLLs' exports
  // unless a test puts fakes in); registers the two transports anew.
  void UseLibraryCalls(const UpgradeLibraryCalls& calls);
  // The window is going: silences the running upgrade and stops it (the
  // device SDK session is logged out). Called by the main window before it
  // cleans the libraries up, and again by the panel's own destroy.
  void StopUpgrade();

  UpgradePanelHost* m_pMainDlg = nullptr;
  HFONT m_font = nullptr;
  std::wstring m_strFilePath;
  CGradientProgressCtrl m_progress;
  std::wstring m_strUserName = L"admin";
  std::wstring m_strPassword;
  HBRUSH m_brushBack = nullptr;
  volatile LONG m_nProgress = 0;  // written only with an interlocked exchange
  int m_nResult = 0;
  std::wstring m_strWorkFile;
  // The password copy handed to an upgrade.
  std::wstring m_strWorkPassword;
  // 1 until the window is destroyed, which asks the worker to stop.
  int m_bRun = 1;
  CPngButton m_btnBrowse;
  CPngButton m_btnUpgrade;

  // Runs every transport; its m_timing also bounds the KEL connect.
  UpgradeEngine m_engine;
  // The KEL server an update leaves open, closed with the window.
  std::shared_ptr<LibraryConnections> m_libraryConnections;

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
  // Starts the transport of `kind` for the selected device with the
  // panel's fields; "the device is upgrading!!" when the engine is busy.
  void StartTransport(tessaly::UpgradeTransportKind kind, int typeCode, const UpgradeTarget& device);
  // Silences the running transport and stops it (a device SDK login that a
  // new press replaces).
  void StopTransport();

  // A fresh one for each upgrade; detached when its upgrade is given up, so
  // a stopped worker never reaches the panel.
  std::shared_ptr<PanelSink> m_sink;
  // From a transport's start until its outcome has been applied here.
  bool m_bTransportRunning = false;
  tessaly::UpgradeTransportKind m_runningKind = tessaly::UpgradeTransportKind::kPlainStream;
  // Sink calls that were on their way while a transport was being stopped
  // are dropped.
  bool m_bSinkSilenced = false;
  bool m_bClosing = false;
};
