// Every label, button caption, check box and field that the main window
// shows (Old mode; New mode with the Modify tab and with the Upgrade tab and
// its panel) holds its whole text: each text is measured with the control's
// own font against the part of its client rectangle that shows, and no
// label's text runs under a neighbouring control. Fields hold the widest
// values they take (255.255.255.255, port 65535) while measured. Skin
// buttons draw their captions in their images, so they are left out.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "spine_fixture.h"

namespace {

// Check boxes whose caption is the label beside them: only the box must show.
struct CaptionLabel {
  UINT checkBox;
  UINT label;
};
constexpr CaptionLabel kCaptionLabels[] = {{IDC_DHCP, IDC_LABEL_DHCP}, {IDC_MULTI_NETMASK, IDC_LABEL_MULTI_NETMASK}};

// A push button's caption stays inside its border.
constexpr int kButtonBorder = 2;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
  return text;
}

LONG StyleOf(HWND window) { return ::GetWindowLongW(window, GWL_STYLE); }

// `rect` (client coordinates of `window`) cut to what its ancestors' client
// areas let show.
RECT ShownPart(HWND window, RECT rect) {
  for (HWND parent = ::GetParent(window); parent != nullptr; parent = ::GetParent(parent)) {
    RECT area{};
    ::GetClientRect(parent, &area);
    ::MapWindowPoints(parent, window, reinterpret_cast<POINT*>(&area), 2);
    ::IntersectRect(&rect, &rect, &area);
    if ((::GetWindowLongW(parent, GWL_STYLE) & WS_CHILD) == 0) break;
  }
  return rect;
}

SIZE SizeOf(const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; }

// Text extents with the font the control draws with.
class ControlFont {
 public:
  explicit ControlFont(HWND control) : m_control(control), m_dc(::GetDC(control)) {
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    if (font != nullptr) m_old = ::SelectObject(m_dc, font);
    ::GetTextMetricsW(m_dc, &m_metrics);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(m_dc, LF_FACESIZE, face);
    m_face = face;
  }
  ~ControlFont() {
    if (m_old != nullptr) ::SelectObject(m_dc, m_old);
    ::ReleaseDC(m_control, m_dc);
  }
  ControlFont(const ControlFont&) = delete;
  ControlFont& operator=(const ControlFont&) = delete;

  // One line of `text` ('&' marks no mnemonic when `noPrefix`).
  SIZE Line(const std::wstring& text, bool noPrefix = true) const {
    RECT r{0, 0, 0, 0};
    ::DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &r,
                DT_CALCRECT | DT_SINGLELINE | (noPrefix ? DT_NOPREFIX : 0));
    return SIZE{r.right - r.left, std::max<LONG>(r.bottom - r.top, m_metrics.tmHeight)};
  }
  LONG LineHeight() const { return m_metrics.tmHeight; }
  const std::wstring& face() const { return m_face; }

 private:
  HWND m_control;
  HDC m_dc;
  HGDIOBJ m_old = nullptr;
  TEXTMETRICW m_metrics{};
  std::wstring m_face;
};

struct Measure {
  HWND control;
  std::wstring what;  // the text, or a description of what must show
  std::wstring face;
  SIZE need;
  SIZE room;
  bool Fits() const { return need.cx <= room.cx && need.cy <= room.cy; }
};

std::wostream& operator<<(std::wostream& out, const Measure& m) {
  return out << ::GetDlgCtrlID(m.control) << L" " << ClassOf(m.control) << L" \"" << m.what << L"\" (" << m.face
             << L"): needs " << m.need.cx << L"x" << m.need.cy << L", shows " << m.room.cx << L"x" << m.room.cy;
}

bool IsCaptionedByLabel(HWND control) {
  const UINT id = static_cast<UINT>(::GetDlgCtrlID(control));
  return std::any_of(std::begin(kCaptionLabels), std::end(kCaptionLabels),
                     [&](const CaptionLabel& c) { return c.checkBox == id; });
}

// The formatting rectangle of an edit, cut to what shows.
RECT EditRoom(HWND edit) {
  RECT format{};
  ::SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  RECT client{};
  ::GetClientRect(edit, &client);
  ::IntersectRect(&format, &format, &client);
  return ShownPart(edit, format);
}

Measure MeasureEdit(HWND edit) {
  ControlFont font(edit);
  Measure m{edit, TextOf(edit), font.face(), {0, font.LineHeight()}, SizeOf(EditRoom(edit))};
  if ((StyleOf(edit) & ES_MULTILINE) == 0) {
    if ((StyleOf(edit) & ES_PASSWORD) == 0) m.need.cx = font.Line(m.what).cx;
    return m;
  }
  // The edit's own line breaks: every line fits across, all lines fit down.
  const int lines = static_cast<int>(::SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
  for (int i = 0; i < lines; ++i) {
    wchar_t line[512] = {};
    line[0] = static_cast<wchar_t>(511);
    const int length = static_cast<int>(::SendMessageW(edit, EM_GETLINE, i, reinterpret_cast<LPARAM>(line)));
    m.need.cx = std::max(m.need.cx, font.Line(std::wstring(line, static_cast<std::size_t>(length))).cx);
  }
  m.need.cy = lines * font.LineHeight();
  return m;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM all) {
  reinterpret_cast<std::vector<HWND>*>(all)->push_back(window);
  return TRUE;
}

// What each shown control with a text needs and has; controls without text
// of their own (lists, progress bars, skin buttons) are left out.
std::vector<Measure> MeasureShownTexts(HWND top) {
  std::vector<HWND> controls;
  ::EnumChildWindows(top, CollectWindow, reinterpret_cast<LPARAM>(&controls));
  std::vector<Measure> measures;
  for (HWND control : controls) {
    if (!::IsWindowVisible(control)) continue;
    const std::wstring kind = ClassOf(control);
    const LONG style = StyleOf(control);
    RECT client{};
    ::GetClientRect(control, &client);
    if (kind == L"Static") {
      const LONG type = style & SS_TYPEMASK;
      if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) {
        continue;
      }
      const std::wstring text = TextOf(control);
      if (text.empty()) continue;
      ControlFont font(control);
      measures.push_back({control, text, font.face(), font.Line(text, (style & SS_NOPREFIX) != 0),
                          SizeOf(ShownPart(control, client))});
    } else if (kind == L"Button") {
      const LONG type = style & BS_TYPEMASK;
      if (type == BS_OWNERDRAW || type == BS_GROUPBOX) continue;  // skin buttons: the caption is in the image
      ControlFont font(control);
      if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
        // The box is the system's check mark, square.
        const LONG box = ::GetSystemMetrics(SM_CXMENUCHECK);
        EXPECT_TRUE(IsCaptionedByLabel(control)) << "check box " << ::GetDlgCtrlID(control)
                                                 << " has a caption of its own: measure it";
        measures.push_back({control, L"(the box)", font.face(), {box, box}, SizeOf(ShownPart(control, client))});
        continue;
      }
      RECT inner = client;
      ::InflateRect(&inner, -kButtonBorder, -kButtonBorder);
      const std::wstring text = TextOf(control);
      measures.push_back({control, text, font.face(), font.Line(text, false), SizeOf(ShownPart(control, inner))});
    } else if (kind == L"Edit") {
      measures.push_back(MeasureEdit(control));
    }
  }
  return measures;
}

// Where a label draws its text of `need` pixels, on the screen.
RECT LabelTextOnScreen(HWND label, SIZE need) {
  RECT client{};
  ::GetClientRect(label, &client);
  const LONG style = StyleOf(label);
  const LONG type = style & SS_TYPEMASK;
  RECT text{client.left, client.top, client.left + need.cx, client.top + need.cy};
  if (type == SS_CENTER) ::OffsetRect(&text, (client.right - client.left - need.cx) / 2, 0);
  if (type == SS_RIGHT) ::OffsetRect(&text, client.right - client.left - need.cx, 0);
  if ((style & SS_CENTERIMAGE) != 0) ::OffsetRect(&text, 0, (client.bottom - client.top - need.cy) / 2);
  ::MapWindowPoints(label, nullptr, reinterpret_cast<POINT*>(&text), 2);
  return text;
}

// The shown controls beside `label` that its text runs under (child dialogs,
// such as the upgrade panel, are places rather than controls).
std::vector<HWND> ControlsUnderText(HWND label, const RECT& text) {
  std::vector<HWND> under;
  for (HWND other = ::GetWindow(label, GW_HWNDFIRST); other != nullptr;
       other = ::GetWindow(other, GW_HWNDNEXT)) {
    if (other == label || !::IsWindowVisible(other) || ClassOf(other) == L"#32770") continue;
    RECT rect{};
    RECT overlap{};
    ::GetWindowRect(other, &rect);
    if (::IntersectRect(&overlap, &rect, &text)) under.push_back(other);
  }
  return under;
}

struct View {
  const char* name;
  const wchar_t* storedType;
  bool upgradeTab;
};

class TextFitTest : public SpineTest, public ::testing::WithParamInterface<View> {
 protected:
  void SetAddress(UINT id) const {
    ::SendMessageW(dialog.GetDlgItem(id), IPM_SETADDRESS, 0, MAKEIPADDRESS(255, 255, 255, 255));
  }
};

TEST_P(TextFitTest, EveryShownTextFitsItsControl) {
  const View& view = GetParam();
  ASSERT_NO_FATAL_FAILURE(CreateWindowInMode(view.storedType));
  for (UINT id : {IDC_IP, IDC_NETMASK, IDC_GATEWAY, IDC_DNS}) SetAddress(id);
  for (UINT id : {IDC_HTTP_PORT, IDC_RTSP_PORT}) dialog.SetDlgItemText(id, L"65535");
  if (view.upgradeTab) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TAB_UPGRADE, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_TAB_UPGRADE)));
    ASSERT_TRUE(::IsWindowVisible(dialog.m_upgradeDialog.m_hWnd));
  }
  PumpPending();

  const std::vector<Measure> measures = MeasureShownTexts(dialog.m_hWnd);
  ASSERT_FALSE(measures.empty());
  for (const Measure& m : measures) {
    std::wcout << (m.Fits() ? L"  fits " : L"  CUT  ") << m << L"\n";
    EXPECT_TRUE(m.Fits()) << "control " << ::GetDlgCtrlID(m.control) << " cuts its text";
  }
  for (const Measure& m : measures) {
    if (ClassOf(m.control) != L"Static") continue;
    for (HWND other : ControlsUnderText(m.control, LabelTextOnScreen(m.control, m.need))) {
      ADD_FAILURE() << "the text of label " << ::GetDlgCtrlID(m.control) << " runs under control "
                    << ::GetDlgCtrlID(other);
    }
  }
  // A check box captioned by a label shows that label beside it.
  for (const CaptionLabel& c : kCaptionLabels) {
    if (::IsWindowVisible(dialog.GetDlgItem(c.checkBox))) {
      EXPECT_TRUE(::IsWindowVisible(dialog.GetDlgItem(c.label))) << "check box " << c.checkBox;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Views, TextFitTest,
                         ::testing::Values(View{"OldMode", L"0", false}, View{"NewModeModifyTab", L"1", false},
                                           View{"NewModeUpgradeTab", L"1", true}),
                         [](const ::testing::TestParamInfo<View>& info) { return std::string(info.param.name); });

}  // namespace
