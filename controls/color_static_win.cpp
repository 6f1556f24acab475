// Coloured static: a transparent one asks its parent to repaint the area
// under it before the text changes, so no trace of the old text remains.
#include "controls/color_static_win.h"

// The brush goes with the window; a static whose window never existed still
// owns it here.
CColorStatic::~CColorStatic() {
  if (m_brush != nullptr) ::DeleteObject(m_brush);
}

const MessageMap* CColorStatic::GetMessageMap() const {
  static const MessageMapEntry entries[] = {
      OnReflectCtlColorEntry<&CColorStatic::OnCtlColor>(),
      OnMessageEntry<&CColorStatic::OnSetText>(WM_SETTEXT),
      OnMessageEntry<&CColorStatic::OnSetFont>(WM_SETFONT),
      OnMessageEntry<&CColorStatic::OnDestroy>(WM_DESTROY),
  };
  static const MessageMap map = {CStatic::GetMessageMap(), entries, sizeof entries / sizeof entries[0]};
  return &map;
}

HBRUSH CColorStatic::OnCtlColor(HDC dc, HWND, UINT) {
  ::SetTextColor(dc, m_clrText);
  if (m_bTransparent) {
    ::SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
  }
  ::SetBkColor(dc, m_clrBack);
  return m_brush;
}

LRESULT CColorStatic::ForwardAfterErase(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = ::GetParent(m_hWnd);
  if (m_bTransparent && parent != nullptr) {
    RECT r = GetWindowRect();
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    ::InvalidateRect(parent, &r, TRUE);
  }
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CColorStatic::OnDestroy(WPARAM wParam, LPARAM lParam) {
  LRESULT r = DefWindowProc(WM_DESTROY, wParam, lParam);
  if (m_brush != nullptr) {
    ::DeleteObject(m_brush);
    m_brush = nullptr;
  }
  return r;
}
