// The "Search..." wait dialog: placement, skin, swallowed keys, background.
#include "app/wait_dialog_win.h"

#include "controls/skin_path_win.h"
#include "res/resource.h"

namespace {
// Size the window is moved to in OnInitDialog, and the source rectangle the background bitmap is
// stretched from in OnPaint.
constexpr int kWaitWidth = 285;
constexpr int kWaitHeight = 128;
// Same value as IDCANCEL, so a caller can test the modal result against that constant.
constexpr int kCancelResult = 2;
}  // namespace

CDlgBuffer::CDlgBuffer() : CDialogEx(IDD_WAIT) {}

const MessageMap* CDlgBuffer::GetMessageMap() const {
  static const MessageMapEntry entries[] = {
      OnCommandEntry<&CDlgBuffer::OnCancelButton>(IDC_WAIT_CANCEL),
      OnMessageEntry<&CDlgBuffer::OnPaint>(WM_PAINT),
      OnCtlColorEntry<&CDlgBuffer::OnCtlColor>(),
  };
  // The entry count is taken from the array's size, so an entry added to the list above needs no
  // other change.
  static const MessageMap map = {CDialogEx::GetMessageMap(), entries, sizeof entries / sizeof entries[0]};
  return &map;
}

void CDlgBuffer::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_WAIT_PICTURE, m_picture);
  DDX_Control(dx, IDC_WAIT_CANCEL, m_btnCancel);
}

BOOL CDlgBuffer::OnInitDialog() {
  CDialogEx::OnInitDialog();
  m_btnCancel.SetImage(SkinFile(L"Cancel.png"));
  // Centred on the screen, then moved 135 pixels left: on a 1920-pixel-wide screen, (1920 - 285) /
  // 2 - 135 = 682.
  int x = (::GetSystemMetrics(SM_CXSCREEN) - kWaitWidth) / 2 - 135;
  int y = (::GetSystemMetrics(SM_CYSCREEN) - kWaitHeight) / 2;
  ::MoveWindow(m_hWnd, x, y, kWaitWidth, kWaitHeight, TRUE);
  SetDlgItemText(IDC_WAIT_TEXT, L"Search...");
  return TRUE;
}

void CDlgBuffer::OnCancelButton() { EndDialog(kCancelResult); }

BOOL CDlgBuffer::PreTranslateMessage(MSG* msg) {
  // None of these keys may end the wait, not even on the Cancel button.
  if (msg->message == WM_KEYDOWN &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE || msg->wParam == VK_DELETE)) {
    // Returning TRUE treats the key as handled, so it goes no further.
    return TRUE;
  }
  return CDialogEx::PreTranslateMessage(msg);
}

LRESULT CDlgBuffer::OnPaint(WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  // The bitmap is loaded and freed on every paint; the old object is selected back before DeleteDC
  // and DeleteObject, since a bitmap still selected into a DC cannot be deleted.
  HBITMAP bitmap = ::LoadBitmapW(ResourceInstance(), MAKEINTRESOURCEW(IDB_WAIT_BACKGROUND));
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  RECT client = GetClientRect();
  ::StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, kWaitWidth, kWaitHeight, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::DeleteObject(bitmap);
  ::EndPaint(m_hWnd, &ps);
  return 0;
}

HBRUSH CDlgBuffer::OnCtlColor(HDC dc, HWND control, UINT type) {
  // Static text and buttons draw black on a hollow brush, so the painted background shows through
  // them.
  if (type == CTLCOLOR_STATIC || type == CTLCOLOR_BTN) {
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
  }
  // The CTLCOLOR_ codes are the offsets of the WM_CTLCOLOR messages from WM_CTLCOLORMSGBOX, so
  // other control types get the default answer to their own message.
  return reinterpret_cast<HBRUSH>(DefWindowProc(WM_CTLCOLORMSGBOX + type, reinterpret_cast<WPARAM>(dc),
                                                reinterpret_cast<LPARAM>(control)));
}
