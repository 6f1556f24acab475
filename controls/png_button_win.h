// CPngButton: a push button drawn from a four-frame PNG skin (normal, hover,
// pressed, disabled side by side) with GDI+. Its window is shaped to the
// non-transparent pixels of the frame it shows; it follows the mouse for the
// hover frame and can keep the pressed frame on (m_bSelected) for tabs.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "framework/controls.h"

namespace Gdiplus {
class Bitmap;
class Region;
}  // namespace Gdiplus

class CPngButton : public CButton {
 public:
  CPngButton();
  ~CPngButton() override;

  // Loads the skin and fits the button to one frame. A file that cannot be
  // loaded leaves a 0 x 0 button.
  void SetImage(const std::wstring& path);
  void SetToolTipText(const wchar_t* text);
  void SetSelected(int selected);

  const MessageMap* GetMessageMap() const override;
  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DrawItem(DRAWITEMSTRUCT* item) override;

  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
  int m_nFrameWidth = 0;
  int m_bSelected = 0;
  int m_bTracking = 0;
  int m_bHover = 0;
  std::wstring m_strToolTip;
  std::wstring m_strCaption;
  int m_nFontHeight = 16;
  COLORREF m_clrText = RGB(0, 0, 0);
  UINT m_nTextFormat = DT_CENTER;

 private:
  LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
  LRESULT OnMove(WPARAM wParam, LPARAM lParam);
  void BuildFrameRegion(int frame);

  std::unique_ptr<Gdiplus::Bitmap> m_pImage;
  std::unique_ptr<Gdiplus::Region> m_frameRegions[4];
  std::unique_ptr<CToolTipCtrl> m_pToolTip;
};
