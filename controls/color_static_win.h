// CColorStatic: a static text with its own text and background colours.
// The owner fills the members directly; the static colours itself through
// the reflected WM_CTLCOLOR.
#pragma once

#include "framework/controls.h"

class CColorStatic : public CStatic {
 public:
  ~CColorStatic() override;
  BYTE m_bTransparent = 0;
  HBRUSH m_brush = nullptr;  // owned
  COLORREF m_clrBack = 0;
  COLORREF m_clrText = 0;
  const MessageMap* GetMessageMap() const override;

 private:
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
  LRESULT OnSetText(WPARAM wParam, LPARAM lParam) { return ForwardAfterErase(WM_SETTEXT, wParam, lParam); }
  LRESULT OnSetFont(WPARAM wParam, LPARAM lParam) { return ForwardAfterErase(WM_SETFONT, wParam, lParam); }
  LRESULT ForwardAfterErase(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
};
