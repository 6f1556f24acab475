// Picture static: copies its memory picture, stops any animation thread.
#include "controls/picture_ex_win.h"

// A manual-reset event, created clear: once Stop sets it, it stays signalled until Stop resets it.
CPictureEx::CPictureEx() { m_hStopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

CPictureEx::~CPictureEx() {
  // Stop runs first, while the memory DC and the event still exist.
  Stop();
  if (m_hMemDC != nullptr) ::DeleteDC(m_hMemDC);
  if (m_hStopEvent != nullptr) ::CloseHandle(m_hStopEvent);
}

const MessageMap* CPictureEx::GetMessageMap() const {
  static const MessageMapEntry entries[] = {
      OnMessageEntry<&CPictureEx::OnPaint>(WM_PAINT),
      OnMessageEntry<&CPictureEx::OnDestroy>(WM_DESTROY),
  };
  static const MessageMap map = {CStatic::GetMessageMap(), entries, 2};
  return &map;
}

void CPictureEx::Stop() {
  if (m_hStopEvent != nullptr) ::SetEvent(m_hStopEvent);
  if (m_hThread != nullptr) {
    ::WaitForSingleObject(m_hThread, 5000);
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  // Resetting after the wait leaves the event clear for a later thread; with no thread, Stop just
  // sets and clears it.
  if (m_hStopEvent != nullptr) ::ResetEvent(m_hStopEvent);
}

LRESULT CPictureEx::OnPaint(WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (m_hMemDC != nullptr) {
    // A non-empty m_rcPaint selects the part of the memory picture copied to the window's top-left
    // corner; otherwise the whole picture is copied from its origin.
    if (m_rcPaint.right - m_rcPaint.left > 0) {
      ::BitBlt(dc, 0, 0, m_rcPaint.right - m_rcPaint.left, m_rcPaint.bottom - m_rcPaint.top, m_hMemDC, m_rcPaint.left,
               m_rcPaint.top, SRCCOPY);
    } else {
      ::BitBlt(dc, 0, 0, m_nPictureWidth, m_nPictureHeight, m_hMemDC, 0, 0, SRCCOPY);
    }
  }
  ::EndPaint(m_hWnd, &ps);
  return 0;
}

LRESULT CPictureEx::OnDestroy(WPARAM wParam, LPARAM lParam) {
  // WM_DESTROY stops the thread while the window still exists; the destructor's later Stop then
  // finds no thread to wait for.
  Stop();
  return DefWindowProc(WM_DESTROY, wParam, lParam);
}
