// The KEL library path of the upgrade panel (CDlgUpgrade's KEL members live
// in kel_upgrade_win.cpp): the connect texts, and the record the connect
// worker shares with the panel.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "devlibs/kel_client.h"
#include "upgrade/upgrade_library_calls_win.h"

// `text` in the system ANSI code page, zero-filled into a connect text of 40
// bytes. A text that needs 40 bytes or more with its terminator keeps its
// first 39 bytes, and byte 39 is zero.
void ToAnsi40(const std::wstring& text, char (&buffer)[kKelTextSize]);

// What the connect worker works from: copies of the panel's texts and
// library calls, never the panel itself, so a worker the panel no longer
// waits for touches nothing freed. Shared by the two; the last to let go
// frees it (and its event).
struct KelConnectJob {
  enum State : int {
    kWaiting,    // the worker is connecting
    kOpened,     // the worker opened the server and handed it over
    kClaimed,    // the panel took the server
    kAbandoned,  // the panel stopped waiting: the worker closes what it opens
  };

  KelConnectJob() : event(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~KelConnectJob() {
    if (event != nullptr) ::CloseHandle(event);
  }
  KelConnectJob(const KelConnectJob&) = delete;
  KelConnectJob& operator=(const KelConnectJob&) = delete;

  // The panel's side: true with `server` when the worker had opened it (it
  // is now the panel's to close); false when the wait is given up instead.
  bool Claim(DevLibHandle& server);

  std::wstring deviceIp;
  std::wstring userName;
  std::wstring password;
  UpgradeLibraryCalls calls;
  void* messageUser = nullptr;  // the panel, as the message callback's user data (not read)
  HANDLE event;                 // auto-reset; signalled once the server is handed over
  DevLibHandle server = kNoDevLibHandle;
  std::atomic<int> state{kWaiting};
};
