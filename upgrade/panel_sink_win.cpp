// The panel's sink: worker calls become messages to the panel's window.
#include "upgrade/panel_sink_win.h"

#include "upgrade/upgrade_dialog_win.h"

void PanelSink::UpgradeStarted() { Send(kStarted, 0); }

void PanelSink::ShowProgress(int percent) { Send(kProgress, percent); }

void PanelSink::Finish(const tessaly::UpgradeOutcome& outcome) { Send(kFinish, reinterpret_cast<LPARAM>(&outcome)); }

void PanelSink::LoginAnswered(bool accepted) { Send(kLoginAnswered, accepted ? 1 : 0); }

void PanelSink::ShowIdleProgress() { Send(kIdleLook, 0); }

void PanelSink::Send(Call call, LPARAM value) {
  // A window that is gone (or goes meanwhile) makes SendMessage return at
  // once; the panel ignores calls that arrive while it is closing.
  const HWND panel = m_panel.load();
  if (panel != nullptr) ::SendMessageW(panel, WM_UPGRADE_SINK, call, value);
}
