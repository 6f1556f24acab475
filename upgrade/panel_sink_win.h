// PanelSink: the upgrade panel's UpgradeSink. Called on the engine's worker
// thread, it sends each call to the panel's window and waits until the panel
// has applied it there (so a worker's progress reaches the bar before it
// goes on, as a synchronous progress-bar message would). It holds only the
// window handle: once detached, which the panel does before it stops the
// engine, a call does nothing, so a late worker never reaches the panel.
#pragma once

#include <windows.h>

#include <atomic>

#include "upgrade/upgrade_sink.h"

class PanelSink : public tessaly::UpgradeSink {
 public:
  // wParam of WM_UPGRADE_SINK; lParam carries the call's value.
  enum Call : WPARAM {
    kStarted = 1,   // lParam unused
    kProgress = 2,  // lParam: the percentage
    kFinish = 3,    // lParam: const tessaly::UpgradeOutcome*, valid during the call
    kLoginAnswered = 4,  // lParam: 1 accepted, 0 refused
    kIdleLook = 5,       // lParam unused
  };

  explicit PanelSink(HWND panel) : m_panel(panel) {}
  void Detach() { m_panel = nullptr; }

  void UpgradeStarted() override;
  void ShowProgress(int percent) override;
  void Finish(const tessaly::UpgradeOutcome& outcome) override;
  void LoginAnswered(bool accepted) override;
  void ShowIdleProgress() override;

 private:
  void Send(Call call, LPARAM value);
  std::atomic<HWND> m_panel;
};
