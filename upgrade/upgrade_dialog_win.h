// CDlgUpgrade: the firmware-upgrade panel, a borderless child dialog the
// main window shows in place of the network fields when Upgrade is picked.
// It checks the input, picks a transport by the selected device's type code
// and hands a stream upgrade to its UpgradeEngine, whose reports come back
// through PanelSink as messages to this window; the device SDK path goes on
// from the main window's library messages, the KEL path from the KEL
// library's posted progress. Every member and control is touched on the
// user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/gradient_progress_ctrl_win.h"
#include "controls/png_button_win.h"
#include "devlibs/devlib_types.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "upgrade/upgrade_engine_win.h"
#include "upgrade/upgrade_library_calls_win.h"
#include "upgrade/upgrade_sink.h"

class COrvikDlg;
class PanelSink;
struct KelConnectJob;

// The messages PanelSink sends to the panel (wParam: which call).
constexpr UINT WM_UPGRADE_SINK = WM_APP + 0x161;
// Posted by KelUpdateProgress: wParam the percent (signed), lParam a
// KelProgressEnd.
constexpr UINT WM_KEL_PROGRESS = WM_APP + 0x162;
enum KelProgressEnd : LPARAM { kKelUpdateRunning = 0, kKelUpdateInstalled = 1, kKelUpdateFailed = 2 };

// How a KEL connect wait ended: the server is open, the wait was cut short
// (the connect failed, the time bound passed, or a close message came for
// another window), or the window is closing (nothing more is shown).
enum class KelWait { kOpened, kCutShort, kClosing };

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
  // Continuations of the device SDK path, called by the main window: the
  // login's outcome (on success the package goes to the library), and the
  // upgrade event the main window recorded in m_nSdkUpgradeStage.
  void OnSdkLoginResult(int ok);
  void OnSdkUpgradeStage();
  // The KEL path's connect: starts KelOpenThread and serves this thread's
  // messages until the server is open, the worker ends without it, the
  // connect limit passes, or a close or quit message comes.
  KelWait KelConnect();
  // KEL library callbacks: the server's messages (answered with a look at
  // the server information) and the update's progress (posted to the panel
  // as WM_KEL_PROGRESS). `user` is the panel.
  static void __stdcall KelServerMessage(DevLibHandle server, std::int32_t message, std::int32_t param1,
                                         std::int32_t param2, void* data, void* user);
  static void __stdcall KelUpdateProgress(DevLibHandle server, const KelProgress* progress, void* user);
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

  // Runs the stream transports; its m_timing also bounds the KEL connect.
  UpgradeEngine m_engine;
  // The library functions of the SDK and KEL paths (fakes in tests).
  UpgradeLibraryCalls m_libraryCalls;

 private:
  LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
  LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
  LRESULT OnSinkCall(WPARAM wParam, LPARAM lParam);
  LRESULT OnKelProgress(WPARAM percent, LPARAM end);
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
  // The end of a device SDK upgrade: logout, flags down, fields emptied;
  // "Upgrade fail!" when it failed.
  void EndSdkUpgrade(bool failed);
  static UINT KelOpenThread(void* job);
  // Lets go of a running connect worker (taking a server it opened), waits
  // up to `waitMs` for it while serving sent messages, and closes its handle.
  void StopKelConnect(DWORD waitMs);
  void CloseKelServer();

  std::shared_ptr<PanelSink> m_sink;
  // From a transport's start until its outcome has been applied here (the
  // KEL path: from its connect until the update's end).
  bool m_bTransportRunning = false;
  bool m_bClosing = false;
  // The KEL connect worker while the panel waits for it, and its thread
  // until it has ended (an abandoned worker ends by itself).
  std::shared_ptr<KelConnectJob> m_kelConnect;
  HANDLE m_hKelConnectThread = nullptr;
  // From the update's start until its end record.
  bool m_bKelUpdating = false;
};
