// CPictureEx: a picture static that paints a picture held in a memory
// device context. Nothing in the program loads one, so it paints nothing
// and has no animation thread to wait for.
#pragma once

#include "framework/controls.h"

class CPictureEx : public CStatic {
 public:
  CPictureEx();
  ~CPictureEx() override;
  const MessageMap* GetMessageMap() const override;
  void Stop();

  RECT m_rcPaint{};
  int m_nPictureWidth = 0;
  int m_nPictureHeight = 0;
  HDC m_hMemDC = nullptr;
  HANDLE m_hStopEvent = nullptr;
  HANDLE m_hThread = nullptr;

 private:
  LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
};
