// Skinned button: frames, shaped window regions, hover tracking, tool tip.
#include "controls/png_button_win.h"

#include "framework/gdiplus_include.h"

#include <cwchar>
#include <vector>

#include "controls/png_frames.h"
#include "framework/message_box.h"

// Members are defaulted; the skin, the regions and the tool tip are made later by SetImage and
// SetToolTipText.
CPngButton::CPngButton() = default;

// The tool tip is destroyed first, then the bitmap, then each frame region, all before the
// members' own destruction would run.
CPngButton::~CPngButton() {
  m_pToolTip.reset();
  m_pImage.reset();
  for (auto& region : m_frameRegions) region.reset();
}

const MessageMap* CPngButton::GetMessageMap() const {
  // The count is taken with sizeof, so adding an entry here needs no other change; CButton's map
  // is given as the base of this one.
  static const MessageMapEntry entries[] = {
      OnMessageEntry<&CPngButton::OnMouseMove>(WM_MOUSEMOVE),
      OnMessageEntry<&CPngButton::OnMouseHover>(WM_MOUSEHOVER),
      OnMessageEntry<&CPngButton::OnMouseLeave>(WM_MOUSELEAVE),
      OnMessageEntry<&CPngButton::OnEraseBkgnd>(WM_ERASEBKGND),
      OnMessageEntry<&CPngButton::OnMove>(WM_MOVE),
  };
  static const MessageMap map = {CButton::GetMessageMap(), entries, sizeof entries / sizeof entries[0]};
  return &map;
}

// Clears the button-type bits and sets BS_OWNERDRAW, so the system leaves painting to the owner
// and the frames are drawn in DrawItem.
void CPngButton::PreSubclassWindow() {
  LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
}

BOOL CPngButton::PreTranslateMessage(MSG* msg) { return CButton::PreTranslateMessage(msg); }

// A bitmap object can exist with a failed status, so both the pointer and GetLastStatus decide
// whether the sizes are taken.
void CPngButton::SetImage(const std::wstring& path) {
  m_pImage.reset(Gdiplus::Bitmap::FromFile(path.c_str()));
  bool loaded = m_pImage && m_pImage->GetLastStatus() == Gdiplus::Ok;
  m_nImageWidth = loaded ? static_cast<int>(m_pImage->GetWidth()) : 0;
  m_nImageHeight = loaded ? static_cast<int>(m_pImage->GetHeight()) : 0;
  // Integer quarter of the skin: a 402 px wide image gives 100 px frames.
  m_nFrameWidth = m_nImageWidth / 4;
  if (m_hWnd != nullptr) {
    // The screen rectangle is mapped into the parent's client coordinates, so the button keeps its
    // place and only its size changes to one frame.
    RECT r = GetWindowRect();
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&r), 2);
    ::MoveWindow(m_hWnd, r.left, r.top, m_nFrameWidth, m_nImageHeight, TRUE);
  }
  // All four regions are rebuilt after every load; with a 0 x 0 skin each one ends up empty.
  for (int frame = 0; frame < 4; ++frame) BuildFrameRegion(frame);
}

void CPngButton::BuildFrameRegion(int frame) {
  // The shape is the union of the frame's pixels whose alpha is not 0. It is
  // built from horizontal runs of such pixels, read in one locked pass: the
  // same union as one square per pixel, with far fewer rectangles, so
  // shaping and every repaint stay fast.
  Gdiplus::GraphicsPath path;
  tessaly::SkinGeometry geometry{m_nImageWidth, m_nImageHeight};
  // The locked strip starts at shapeColumn, not at the column DrawItem reads the frame from.
  const int first = geometry.shapeColumn(frame);
  const int width = m_nFrameWidth;
  Gdiplus::BitmapData data{};
  Gdiplus::Rect area(first, 0, width, m_nImageHeight);
  // The strip is locked only if there is an image, the frame has width and the strip lies inside
  // the image. Otherwise row stays null and each row becomes one run of the full frame width.
  bool locked = m_pImage && width > 0 && first + width <= m_nImageWidth &&
                m_pImage->LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) == Gdiplus::Ok;
  std::vector<Gdiplus::Rect> runs;
  for (int y = 0; y < m_nImageHeight; ++y) {
    // Row y begins Stride bytes per row past Scan0, read as 32-bit ARGB values.
    const auto* row = locked ? reinterpret_cast<const Gdiplus::ARGB*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride)
                             : nullptr;
    int runStart = -1;
    // x runs one past the last pixel; that step is never inside and closes a run touching the
    // right edge. Example: width 4 with alphas 0, 9, 9, 9 gives the run (1, y, 3, 1).
    for (int x = 0; x <= width; ++x) {
      // A pixel that cannot be read counts as opaque black.
      bool inside = x < width && tessaly::IsShapePixel(row != nullptr ? row[x] : 0xFF000000u);
      if (inside && runStart < 0) runStart = x;
      if (!inside && runStart >= 0) {
        // Runs are in frame coordinates, from 0 to the frame width, which match the client area of
        // a window sized to one frame.
        runs.emplace_back(runStart, y, x - runStart, 1);
        runStart = -1;
      }
    }
  }
  // The bits are unlocked only when the lock succeeded, after every row has been read.
  if (locked) m_pImage->UnlockBits(&data);
  // When no pixel is shaped, the path stays empty and the region built from it is empty.
  if (!runs.empty()) path.AddRectangles(runs.data(), static_cast<INT>(runs.size()));
  m_frameRegions[frame] = std::make_unique<Gdiplus::Region>(&path);
}

void CPngButton::SetToolTipText(const wchar_t* text) {
  // The tool tip control is created once, on the first call, even when text is null.
  if (!m_pToolTip) {
    m_pToolTip = std::make_unique<CToolTipCtrl>();
    m_pToolTip->Create(this);
    m_pToolTip->Activate(true);
  }
  // Creation can fail and leave no window; the text is then not stored either.
  if (text == nullptr || m_pToolTip->m_hWnd == nullptr) return;
  // Only one tool, id 1, is ever added; it covers the client rectangle as it is at this first
  // call, and later calls change only its text.
  if (m_pToolTip->GetToolCount() == 0) m_pToolTip->AddTool(this, text, GetClientRect(), 1);
  m_pToolTip->UpdateTipText(text, this, 1);
  m_pToolTip->Activate(true);
  m_strToolTip = text;
}

void CPngButton::SetSelected(int selected) {
  // A nonzero value makes ChooseSkinFrame pick the pressed frame, unless the button is disabled.
  m_bSelected = selected;
  if (m_hWnd != nullptr) Invalidate(true);
}

LRESULT CPngButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A tool tip sees the mouse only through relayed messages, so moves and left clicks are copied
  // to it before normal handling.
  if ((message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) && m_pToolTip &&
      m_pToolTip->m_hWnd != nullptr) {
    MSG relayed{m_hWnd, message, wParam, lParam, 0, {0, 0}};
    m_pToolTip->RelayEvent(&relayed);
  }
  // Every message, relayed or not, still goes to the button.
  return CButton::WindowProc(message, wParam, lParam);
}

LRESULT CPngButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A fast second click arrives as a double click; count it as a click.
  if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
  // The base button then handles the converted message as a press.
  return CButton::DefWindowProc(message, wParam, lParam);
}

LRESULT CPngButton::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  // One TrackMouseEvent request lasts until the leave message, so it is armed once per entry into
  // the button.
  if (!m_bTracking) {
    // A hover time of 1 ms lets the hover frame appear almost as soon as the mouse rests on the
    // button.
    TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, m_hWnd, 1};
    m_bTracking = ::TrackMouseEvent(&track);
  }
  return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CPngButton::OnMouseHover(WPARAM, LPARAM) {
  // The hover flag is read by ChooseSkinFrame in the next DrawItem.
  m_bHover = 1;
  Invalidate(true);
  return 0;
}

LRESULT CPngButton::OnMouseLeave(WPARAM, LPARAM) {
  // Clearing m_bTracking lets the next mouse move arm tracking again.
  m_bTracking = 0;
  m_bHover = 0;
  Invalidate(true);
  return 0;
}

// The background is reported as erased without painting anything, so only DrawItem paints the
// button.
LRESULT CPngButton::OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }

LRESULT CPngButton::OnMove(WPARAM wParam, LPARAM lParam) {
  // Default handling runs first; the repaint is requested after it.
  LRESULT r = DefWindowProc(WM_MOVE, wParam, lParam);
  Invalidate(true);
  return r;
}

void CPngButton::DrawItem(DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  // SaveDC here and RestoreDC at the end undo the text settings made on the caller's device
  // context.
  int saved = ::SaveDC(dc);
  Gdiplus::Graphics graphics(dc);
  tessaly::SkinFrame chosen =
      tessaly::ChooseSkinFrame((item->itemState & ODS_DISABLED) != 0, (item->itemState & ODS_SELECTED) != 0,
                               m_bSelected != 0, m_bHover != 0);
  // The frame index, 0 to 3, selects both the region and the source strip of the skin.
  int frame = static_cast<int>(chosen);

  if (m_frameRegions[frame]) {
    HDC windowDc = ::GetDC(m_hWnd);
    {
      Gdiplus::Graphics windowGraphics(windowDc);
      // GetHRGN returns a new handle on each call, so two copies are made: one for the window and
      // one for clipping.
      HRGN windowRegion = m_frameRegions[frame]->GetHRGN(&windowGraphics);
      HRGN clipRegion = m_frameRegions[frame]->GetHRGN(&windowGraphics);
      // The window keeps the first region; the system owns it from here on.
      ::SetWindowRgn(m_hWnd, windowRegion, frame != 0);
      // The clip handle stays ours; it is copied into a GDI+ region and then deleted.
      if (clipRegion != nullptr) {
        Gdiplus::Region clip(clipRegion);
        graphics.SetClip(&clip, Gdiplus::CombineModeReplace);
        ::DeleteObject(clipRegion);
      }
    }
    ::ReleaseDC(m_hWnd, windowDc);
  }

  if (m_pImage) {
    // The source strip starts at frame * m_nFrameWidth: frame 2 of 100 px frames is read from
    // columns 200 to 299.
    Gdiplus::Status status =
        graphics.DrawImage(m_pImage.get(), Gdiplus::Rect(0, 0, m_nFrameWidth, m_nImageHeight), frame * m_nFrameWidth, 0,
                           m_nFrameWidth, m_nImageHeight, Gdiplus::UnitPixel);
    // A failed draw is reported only for the normal frame, as the decimal status code in a message
    // box.
    if (status != Gdiplus::Ok && frame == 0) {
      wchar_t text[16];
      std::swprintf(text, 16, L"%d", static_cast<int>(status));
      AppMessageBox(text);
    }
  }

  // A font is created for each paint with m_nFontHeight; the old font is selected back before it
  // is deleted.
  HFONT font = ::CreateFontW(m_nFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, L"microsoft yahei");
  HGDIOBJ oldFont = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, m_clrText);
  ::DrawTextW(dc, m_strCaption.c_str(), -1, &item->rcItem, m_nTextFormat);
  ::SelectObject(dc, oldFont);
  ::RestoreDC(dc, saved);
  ::DeleteObject(font);
}
