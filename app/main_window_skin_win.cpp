// The main window's look: the background bitmap stretched over the client
// area at every paint, control colours on the light brush, dragging by the
// top band, and the icon while minimised.
#include "app/orvik_dlg_win.h"
#include "res/resource.h"

namespace {
// Height in client pixels of the top band: a left press with y below this value starts a window
// drag, as a press on a title bar would.
constexpr int kDragBandHeight = 78;
}

// The background bitmap is loaded, stretched over the client area and freed again at every paint,
// so none of it is kept between paints; while minimised, the icon is centred instead.
LRESULT COrvikDlg::OnPaint(WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client = GetClientRect();
  if (::IsIconic(m_hWnd)) {
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc));
    // The +1 rounds an odd remainder up, e.g. a client width of 33 and an icon width of 32 give x
    // = (33 - 32 + 1) / 2 = 1.
    int x = (client.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, m_hIcon);
  } else {
    HBITMAP bitmap = ::LoadBitmapW(ResourceInstance(), MAKEINTRESOURCEW(IDB_BACKGROUND));
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(bitmap);
  }
  ::EndPaint(m_hWnd, &ps);
  return 0;
}

// Nothing is erased, because OnPaint covers the whole client area; erasing first would only make
// the window flicker.
LRESULT COrvikDlg::OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }

HBRUSH COrvikDlg::OnCtlColor(HDC dc, HWND control, UINT type) {
  if (type == CTLCOLOR_STATIC || type == CTLCOLOR_BTN) {
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    return m_hBackBrush;
  }
  // Other kinds go to the default handling, with WM_CTLCOLORMSGBOX + type rebuilding the
  // WM_CTLCOLOR* message, since those ids run in the same order as the CTLCOLOR_* codes.
  return reinterpret_cast<HBRUSH>(DefWindowProc(WM_CTLCOLORMSGBOX + type, reinterpret_cast<WPARAM>(dc),
                                                reinterpret_cast<LPARAM>(control)));
}

LRESULT COrvikDlg::OnQueryDragIcon(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hIcon); }

LRESULT COrvikDlg::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
  // The casts to short keep negative client coordinates negative.
  int x = static_cast<short>(LOWORD(lParam));
  int y = static_cast<short>(HIWORD(lParam));
  // Posting WM_NCLBUTTONDOWN with HTCAPTION makes the system treat the press as one on a caption
  // and move the window.
  if (y < kDragBandHeight) PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(x, y));
  return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}
