// The KEL library path of the upgrade panel: the connect worker and the
// panel's wait for it, the update and its progress. The connect wait serves
// the user-interface thread's messages, so the window stays live; it ends
// when the server is open, when the worker ends without one, after the
// connect limit, or on a close; the worker is never killed inside the
// library. Progress callbacks only post to the panel.
#include "upgrade/kel_upgrade_win.h"

#include <algorithm>
#include <cstring>

#include "app/orvik_dlg_win.h"
#include "framework/message_box.h"
#include "framework/worker_thread.h"
#include "netconfig/ansi_text_win.h"
#include "upgrade/upgrade_dialog_win.h"

namespace {

// "Password error" in Chinese: a connect wait that was cut short.
const wchar_t kConnectCutShortMessage[] = L"\u5BC6\u7801\u9519\u8BEF";
const wchar_t kPathTooLongMessage[] = L"The package path is longer than 260 characters!";
constexpr int kFinishedPercent = 100;

// The end of a KEL update the library refused, or that ended without the
// package installed: the bar at 0, the request over, both fields emptied.
tessaly::UpgradeOutcome KelFailedOutcome() {
  tessaly::UpgradeOutcome failed;
  failed.result = -1;
  failed.reset.clearBusy = true;
  failed.reset.clearPathAndPassword = true;
  failed.reset.barToZero = true;
  failed.message = L"Upgrade failed!";
  failed.order = tessaly::MessageOrder::kResetFirst;
  return failed;
}

}  // namespace

void ToAnsi40(const std::wstring& text, char (&buffer)[kKelTextSize]) {
  std::memset(buffer, 0, sizeof buffer);
  const std::string ansi = SystemAnsiText(text);
  std::memcpy(buffer, ansi.data(), std::min(ansi.size(), sizeof buffer - 1));
}

bool KelConnectJob::Claim(DevLibHandle& handle) {
  int seen = kWaiting;
  if (state.compare_exchange_strong(seen, kAbandoned)) return false;
  if (seen != kOpened || !state.compare_exchange_strong(seen, kClaimed)) return false;
  handle = server;
  return true;
}

void CDlgUpgrade::StartKelUpgrade() {
  if (m_strWorkFile.size() > kKelMaxPackagePath) {
    SetBusy(0);
    AppMessageBox(kPathTooLongMessage);
    ClearFilePath();
    return;
  }
  // One server connection at a time: the one of an earlier upgrade goes.
  CloseKelServer();
  m_bTransportRunning = true;
  const KelWait wait = KelConnect();
  if (wait == KelWait::kClosing) return;
  if (wait == KelWait::kCutShort) {
    m_bTransportRunning = false;
    AppMessageBox(kConnectCutShortMessage);
    return;
  }
  m_bKelUpdating = true;
  if (m_libraryCalls.kelUpdateServer(m_hKelServer, SystemAnsiText(m_strWorkFile).c_str(), &KelUpdateProgress, this) !=
      kKelOk) {
    m_bKelUpdating = false;
    ApplyOutcome(KelFailedOutcome());
  }
}

KelWait CDlgUpgrade::KelConnect() {
  auto job = std::make_shared<KelConnectJob>();
  job->deviceIp = m_pMainDlg->m_strDevIp;
  job->userName = m_strUserName;
  job->password = m_strPassword;
  job->calls = m_libraryCalls;
  job->messageUser = this;
  if (job->event == nullptr) return KelWait::kCutShort;
  auto* threadShare = new std::shared_ptr<KelConnectJob>(job);
  const HANDLE thread = StartWorkerThread(&CDlgUpgrade::KelOpenThread, threadShare);
  if (thread == nullptr) {
    delete threadShare;
    return KelWait::kCutShort;
  }
  // An earlier worker no longer waited for ends by itself.
  StopKelConnect(0);
  m_hKelConnectThread = thread;
  m_kelConnect = job;
  m_hKelEvent = job->event;

  // A close of the main window ends its modal loop, which cannot stop while
  // this wait runs inside one of its handlers: that ends the wait too.
  const bool mainWasModal = m_pMainDlg->isModalLoopRunning();
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(m_engine.m_timing.kelConnectLimitMs);
  bool closing = false;
  bool waiting = true;
  while (waiting && job->state != KelConnectJob::kOpened) {
    MSG msg;
    while (waiting && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Left for the loops further out, which end on it.
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        closing = true;
      } else {
        m_pMainDlg->DispatchAsModal(msg);
        closing = m_bClosing || (mainWasModal && !m_pMainDlg->isModalLoopRunning());
      }
      waiting = !closing && msg.message != WM_CLOSE;
    }
    const ULONGLONG now = ::GetTickCount64();
    // A worker that has ended without handing a server over has none.
    if (!waiting || now >= deadline || ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) break;
    const HANDLE wakers[] = {job->event, thread};
    ::MsgWaitForMultipleObjectsEx(2, wakers, static_cast<DWORD>(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  m_hKelEvent = nullptr;
  // A server opened at the last moment is taken all the same; otherwise the
  // worker is let go (the window's close may have done so already).
  DevLibHandle server = kNoDevLibHandle;
  const bool claimed = m_kelConnect != nullptr && job->Claim(server);
  m_kelConnect.reset();
  if (claimed) m_hKelServer = server;
  if (closing) return KelWait::kClosing;
  return claimed ? KelWait::kOpened : KelWait::kCutShort;
}

UINT CDlgUpgrade::KelOpenThread(void* raw) {
  const std::unique_ptr<std::shared_ptr<KelConnectJob>> share(static_cast<std::shared_ptr<KelConnectJob>*>(raw));
  KelConnectJob& job = **share;
  try {
    char address[kKelTextSize];
    char userName[kKelTextSize];
    char password[kKelTextSize];
    ToAnsi40(job.deviceIp, address);
    ToAnsi40(job.userName, userName);
    ToAnsi40(job.password, password);
    DevLibHandle server = kNoDevLibHandle;
    job.calls.kelOpenServer("", address, kKelServerPort, userName, password, &server, 0, 0);
    ::SecureZeroMemory(password, sizeof password);
    if (server == kNoDevLibHandle) return 0;
    if (job.calls.kelRegServerMsgCallback(server, &CDlgUpgrade::KelServerMessage, job.messageUser) != kKelOk) {
      // Never handed over, so never closed by the panel.
      job.calls.kelCloseServer(server);
      return 0;
    }
    job.server = server;
    int waiting = KelConnectJob::kWaiting;
    if (job.state.compare_exchange_strong(waiting, KelConnectJob::kOpened)) {
      ::SetEvent(job.event);
    } else {
      job.calls.kelCloseServer(server);
    }
  } catch (...) {
    // Nothing handed over: the panel's wait ends with this thread.
  }
  return 0;
}

void CDlgUpgrade::StopKelConnect(DWORD waitMs) {
  if (m_kelConnect != nullptr) {
    DevLibHandle server = kNoDevLibHandle;
    if (m_kelConnect->Claim(server)) m_hKelServer = server;
    m_kelConnect.reset();
  }
  if (m_hKelConnectThread == nullptr) return;
  if (waitMs > 0) WaitServingSentMessages(m_hKelConnectThread, waitMs);
  ::CloseHandle(m_hKelConnectThread);
  m_hKelConnectThread = nullptr;
}

void CDlgUpgrade::CloseKelServer() {
  m_bKelUpdating = false;
  if (m_hKelServer == kNoDevLibHandle) return;
  m_libraryCalls.kelCloseServer(m_hKelServer);
  m_hKelServer = kNoDevLibHandle;
}

void __stdcall CDlgUpgrade::KelServerMessage(DevLibHandle server, std::int32_t, std::int32_t, std::int32_t, void*,
                                             void*) {
  try {
    KelServerInfo info{};
    info.nSize = kKelServerInfoSize;
    KELNET_GetServerInfo(server, &info);
  } catch (...) {
  }
}

void __stdcall CDlgUpgrade::KelUpdateProgress(DevLibHandle, const KelProgress* progress, void* user) {
  try {
    auto* panel = static_cast<CDlgUpgrade*>(user);
    if (panel == nullptr || progress == nullptr || panel->m_hWnd == nullptr) return;
    LPARAM end = kKelUpdateRunning;
    if (progress->nEnded != 0) end = progress->nResult == kKelOk ? kKelUpdateInstalled : kKelUpdateFailed;
    ::PostMessageW(panel->m_hWnd, WM_KEL_PROGRESS, static_cast<WPARAM>(progress->nPercent), end);
  } catch (...) {
  }
}

LRESULT CDlgUpgrade::OnKelProgress(WPARAM percent, LPARAM end) {
  if (m_bClosing || !m_bKelUpdating) return 0;
  const int value = static_cast<int>(percent);
  ShowActiveProgress(value);
  if (end != kKelUpdateRunning || value == kFinishedPercent) ShowIdleProgress();
  if (end == kKelUpdateRunning) return 0;
  m_bKelUpdating = false;
  if (end == kKelUpdateFailed) {
    // A failed update says so, where a silent idle bar would look like
    // success.
    ApplyOutcome(KelFailedOutcome());
    return 0;
  }
  m_bTransportRunning = false;
  return 0;
}
