// Gradient progress bar painting through an off-screen bitmap.
#include "controls/gradient_progress_ctrl_win.h"

#include <string>

#include "controls/gradient_math.h"

CGradientProgressCtrl::CMemDC::CMemDC(HDC target) : m_hTarget(target), m_hDC(target) {
  // For a printer the target is drawn on directly: m_hDC already holds it from the initializer
  // list.
  m_bMemDC = ::GetDeviceCaps(target, TECHNOLOGY) != DT_RASPRINTER;
  if (!m_bMemDC) return;
  ::GetClipBox(target, &m_rect);
  m_hDC = ::CreateCompatibleDC(target);
  // The bitmap covers only the clip box; moving the window origin to its top-left lets callers
  // draw in the target's own coordinates.
  m_bitmap = ::CreateCompatibleBitmap(target, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
  m_oldBitmap = ::SelectObject(m_hDC, m_bitmap);
  ::SetWindowOrgEx(m_hDC, m_rect.left, m_rect.top, nullptr);
}

CGradientProgressCtrl::CMemDC::~CMemDC() {
  // The clip box is copied back at the same coordinates, and the old bitmap is selected again
  // before the new one is deleted, since GDI will not delete a bitmap still selected into a DC.
  if (!m_bMemDC) return;
  ::BitBlt(m_hTarget, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_hDC,
           m_rect.left, m_rect.top, SRCCOPY);
  ::SelectObject(m_hDC, m_oldBitmap);
  ::DeleteObject(m_bitmap);
  ::DeleteDC(m_hDC);
}

CGradientProgressCtrl::CGradientProgressCtrl() { m_clrBack = ::GetSysColor(COLOR_BTNFACE); }
CGradientProgressCtrl::~CGradientProgressCtrl() = default;

const MessageMap* CGradientProgressCtrl::GetMessageMap() const {
  static const MessageMapEntry entries[] = {
      OnMessageEntry<&CGradientProgressCtrl::OnPaint>(WM_PAINT),
      OnMessageEntry<&CGradientProgressCtrl::OnEraseBkgnd>(WM_ERASEBKGND),
  };
  static const MessageMap map = {CProgressCtrl::GetMessageMap(), entries, 2};
  return &map;
}

void CGradientProgressCtrl::SetRange(int low, int high) {
  m_nRangeLow = low;
  m_nRangeHigh = high;
  // OnPaint reads the members, not the common control's range; the message gets only 16 bits for
  // each end through MAKELPARAM.
  SendMessage(PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

void CGradientProgressCtrl::SetPosition(int position) {
  // Sending PBM_SETPOS alone would leave the drawing at the old m_nPosition, since OnPaint reads
  // the member.
  m_nPosition = position;
  SendMessage(PBM_SETPOS, static_cast<WPARAM>(position));
}

// Claiming the background as erased means nothing is painted under the bar before OnPaint draws it
// whole.
LRESULT CGradientProgressCtrl::OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }

void CGradientProgressCtrl::DrawGradient(HDC target, const RECT& rect, int fillWidth) {
  // rect.right is the full client width, so the stripes are laid out over the whole bar and the
  // plan stops at fillWidth.
  tessaly::GradientPlan plan = tessaly::PlanGradient(m_clrFrom, m_clrTo, rect.right, fillWidth);
  for (const tessaly::GradientStripe& stripe : plan.stripes) {
    RECT band{stripe.left, 0, stripe.right, rect.bottom + 1};
    HBRUSH brush = ::CreateSolidBrush(stripe.colour);
    ::FillRect(target, &band, brush);
    ::DeleteObject(brush);
  }
  if (plan.fillsBackground) {
    RECT rest{plan.backgroundLeft, 0, rect.right, rect.bottom};
    HBRUSH brush = ::CreateSolidBrush(m_clrBack);
    ::FillRect(target, &rest, brush);
    ::DeleteObject(brush);
  }
}

LRESULT CGradientProgressCtrl::OnPaint(WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client = GetClientRect();
  // At or beyond either end of the range, the whole client gets the system button face, not
  // m_clrBack.
  if (tessaly::PaintsGradient(m_nPosition, m_nRangeLow, m_nRangeHigh)) {
    int fillWidth = tessaly::GradientFillWidth(m_nPosition, m_nRangeHigh, client.right);
    {
      // The block ends CMemDC here, copying the gradient to the screen before the label is drawn
      // straight on dc.
      CMemDC memory(dc);
      DrawGradient(memory.dc(), client, fillWidth);
    }
    if (m_bShowText) {
      std::string text = tessaly::GradientPercentText(m_nPosition, m_nRangeHigh);
      ::SetTextColor(dc, m_clrLabel);
      ::SetBkMode(dc, TRANSPARENT);
      ::DrawTextA(dc, text.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  } else {
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  }
  ::EndPaint(m_hWnd, &ps);
  return 0;
}
