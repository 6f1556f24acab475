// CGradientProgressCtrl: a progress bar that paints itself: a left-to-right
// gradient in flat stripes over the filled part, a flat background after it,
// and optionally the percentage on top. Drawn off-screen through CMemDC so
// the bar does not flicker while a worker moves it.
#pragma once

#include <windows.h>

#include "framework/controls.h"

class CGradientProgressCtrl : public CProgressCtrl {
 public:
  // An off-screen copy of the target's clip box, copied back on destruction.
  // Printer targets are drawn on directly.
  class CMemDC {
   public:
    explicit CMemDC(HDC target);
    virtual ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;
    HDC dc() const { return m_hDC; }

   private:
    HDC m_hTarget;
    HDC m_hDC;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    RECT m_rect{};
    bool m_bMemDC;
  };

  CGradientProgressCtrl();
  ~CGradientProgressCtrl() override;
  const MessageMap* GetMessageMap() const override;

  void SetRange(int low, int high);
  void SetPosition(int position);

  int m_bShowText = 0;
  int m_nRangeLow = 0;
  int m_nRangeHigh = 100;
  int m_nStepSize = 10;
  int m_nPosition = 0;
  COLORREF m_clrFrom = 0x00FF00;
  COLORREF m_clrTo = 0xFF0000;
  COLORREF m_clrBack = 0;
  COLORREF m_clrLabel = 0;

 private:
  LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
  LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
  void DrawGradient(HDC target, const RECT& rect, int fillWidth);
};
