// The window's side of a search: Search hands the search to the engine
// (and in New mode runs the ONVIF search under the modal wait dialog), the
// reply messages add the devices found as rows in slices that leave the
// window free between them, and StopReceivers ends it all once.
#include <chrono>

#include "app/orvik_dlg_win.h"
#include "netconfig/ansi_text_win.h"
#include "res/resource.h"

namespace {

constexpr DWORD kOnvifStartDelayMs = 1000;
constexpr int kWaitCancelled = 2;
// How long one reply message may add rows before the window answers input
// and repaints again; a flood's remaining devices follow a timer message.
constexpr std::chrono::milliseconds kRowBatchBudget{20};

}  // namespace

void COrvikDlg::OnSearch() {
  ClearDeviceList();
  m_nSearchId = m_search->Search();
  if (m_nSearchType == 0) return;
  // The receivers queue answers meanwhile; they are shown once the wait
  // dialog pumps messages.
  ::Sleep(kOnvifStartDelayMs);
  const bool multiNetmask = ::SendMessageW(GetDlgItem(IDC_MULTI_NETMASK), BM_GETCHECK, 0, 0) == BST_CHECKED;
  // The account fields as they stand become the ONVIF search's account: with
  // a password the library asks each device with it, with none it asks
  // without a user. No copy of the password stays behind.
  std::wstring password = GetDlgItemText(IDC_PASSWORD);
  m_search->StartOnvifSearch(multiNetmask, ThreadAnsiText(GetDlgItemText(IDC_USERNAME)), ThreadAnsiText(password));
  ::SecureZeroMemory(&password[0], password.size() * sizeof(wchar_t));
  m_waitDialog.SetOwner(this);
  m_nWaitResult = static_cast<int>(m_waitDialog.DoModal());
  if (m_nWaitResult == kWaitCancelled) m_search->StopOnvifSearch();
}

void COrvikDlg::ClearDeviceList() { m_listDevices.DeleteAllRows(); }

void COrvikDlg::AppendFoundDevice(tessaly::FoundDevice& device) {
  if (device.row.empty()) return;
  // The list numbers its rows itself: devices of the three kinds may come
  // in another order than the engine found them.
  device.row[0] = tessaly::RowNumberText(static_cast<std::size_t>(m_listDevices.GetItemCount()));
  m_listDevices.AddRow(device.row);
}

// Adds the devices queued so far, in the order found, with the list's
// redrawing turned off once for the lot: turning it back on repaints and
// rescrolls the list, which costs far more than adding a row. A flood is
// taken in slices of one time budget each, the next slice after a timer
// message, which comes only once input and painting are done: however many
// devices wait, the window keeps answering.
void COrvikDlg::AddQueuedReplies(SearchWindowSink::Queue queue, UINT_PTR drainTimer) {
  const auto deadline = std::chrono::steady_clock::now() + kRowBatchBudget;
  bool redrawOff = false;
  bool emptied = false;
  while (std::chrono::steady_clock::now() < deadline) {
    std::optional<tessaly::FoundDevice> device = m_searchSink->Take(queue);
    if (!device) {
      emptied = true;
      break;
    }
    // A device of an earlier search was checked against that search's rows.
    if (device->search != m_nSearchId) continue;
    if (!redrawOff) {
      m_listDevices.SetRedraw(false);
      redrawOff = true;
    }
    AppendFoundDevice(*device);
  }
  if (redrawOff) m_listDevices.SetRedraw(true);
  // Devices left: the queue's wake-up stays outstanding and the timer comes
  // back for them. Without a timer the receivers' idle call must wake the
  // window again.
  if (!emptied && ::SetTimer(m_hWnd, drainTimer, 0, nullptr) == 0) m_searchSink->WakeLost(queue);
}

void COrvikDlg::OnSearchReplyOld() { AddQueuedReplies(SearchWindowSink::Queue::kPrimary, kReplyDrainTimer); }
void COrvikDlg::OnSearchReply() { AddQueuedReplies(SearchWindowSink::Queue::kPrimary, kReplyDrainTimer); }
void COrvikDlg::OnSearchReplyEx() { AddQueuedReplies(SearchWindowSink::Queue::kExtended, kReplyDrainTimerEx); }

LRESULT COrvikDlg::OnTimer(WPARAM timerId, LPARAM) {
  if (timerId == kReplyDrainTimer) {
    ::KillTimer(m_hWnd, kReplyDrainTimer);
    // The same handlers as the reply messages, so the slices go where the
    // messages would.
    if (m_nSearchType == 0) {
      OnSearchReplyOld();
    } else {
      OnSearchReply();
    }
  } else if (timerId == kReplyDrainTimerEx) {
    ::KillTimer(m_hWnd, kReplyDrainTimerEx);
    OnSearchReplyEx();
  }
  return 0;
}

void COrvikDlg::OnOnvifDevice(tessaly::FoundDevice* device) {
  std::unique_ptr<tessaly::FoundDevice> owned(device);
  if (!owned || owned->search != m_nSearchId) return;
  m_listDevices.SetRedraw(false);
  AppendFoundDevice(*owned);
  m_listDevices.SetRedraw(true);
}

void COrvikDlg::StopReceivers() {
  if (m_search) m_search->StopReceivers();
  m_searchSink->Clear();
}
