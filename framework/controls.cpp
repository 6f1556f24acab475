// Control wrappers: list view items and columns, tool tips, owner-drawn buttons.
#include "framework/controls.h"

#include <vector>

// The default draws nothing; owner-drawn subclasses override it.
void CButton::DrawItem(DRAWITEMSTRUCT*) {}

bool CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A WM_DRAWITEM arriving here is the parent's reflection; returning true with TRUE as the result
  // marks it handled, and every other message goes on to CWnd.
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
    return true;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

int CListCtrl::InsertColumn(int index, const std::wstring& heading, int format, int width) const {
  LVCOLUMNW column{};
  // LVCF_SUBITEM with iSubItem equal to the position ties the column to sub-item `index`; the call
  // returns the new column's index or -1.
  column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.fmt = format;
  column.cx = width;
  column.pszText = const_cast<wchar_t*>(heading.c_str());
  column.iSubItem = index;
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::InsertItem(int index, const std::wstring& text) const {
  LVITEMW item{};
  // Only the text is set; the row's data value is set separately with SetItemData. Returns the new
  // row's index or -1.
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

bool CListCtrl::SetItemText(int item, int subItem, const std::wstring& text) const {
  LVITEMW lv{};
  // LVM_SETITEMTEXT takes the row from wParam and reads only iSubItem and pszText from the
  // structure.
  lv.iSubItem = subItem;
  lv.pszText = const_cast<wchar_t*>(text.c_str());
  return SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)) != 0;
}

std::wstring CListCtrl::GetItemText(int item, int subItem) const {
  // The list view copies at most the buffer size; grow until the text fits.
  for (std::size_t size = 256;; size *= 2) {
    std::vector<wchar_t> buffer(size, L'\0');
    LVITEMW lv{};
    lv.iSubItem = subItem;
    lv.pszText = buffer.data();
    lv.cchTextMax = static_cast<int>(size);
    auto copied = static_cast<std::size_t>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)));
    // copied + 1 < size proves the text fit with room left: with size 256 a 100-character text
    // returns at once, while 255 copied may be cut, so the buffer doubles to 512; from 1,048,576
    // characters the text is returned as copied, cut to size - 1.
    if (copied + 1 < size || size >= (1u << 20)) return std::wstring(buffer.data(), copied < size ? copied : size - 1);
  }
}

bool CListCtrl::SetItemData(int item, LPARAM data) const {
  LVITEMW lv{};
  lv.mask = LVIF_PARAM;
  lv.iItem = item;
  lv.lParam = data;
  return SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lv)) != 0;
}

LPARAM CListCtrl::GetItemData(int item) const {
  LVITEMW lv{};
  lv.mask = LVIF_PARAM;
  lv.iItem = item;
  // A failed query also returns 0, so a stored 0 and a missing row look alike.
  if (SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv)) == 0) return 0;
  return lv.lParam;
}

int CListCtrl::HitTest(POINT point) const {
  LVHITTESTINFO info{};
  info.pt = point;
  return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

bool CToolTipCtrl::Create(CWnd* owner) {
  // TTS_ALWAYSTIP shows tips even when the owner is not the active window.
  HWND window = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, owner ? owner->m_hWnd : nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return false;
  return SubclassWindow(window);
}

CToolTipCtrl::~CToolTipCtrl() {
  HWND window = UnsubclassWindow();
  // UnsubclassWindow hands back the handle; it is destroyed only if the window still exists, since
  // destroying the owner also destroys the windows it owns.
  if (window != nullptr && ::IsWindow(window)) ::DestroyWindow(window);
}

bool CToolTipCtrl::AddTool(CWnd* tool, const std::wstring& text, const RECT& rect, UINT_PTR toolId) const {
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  info.uFlags = 0;  // the tool relays its own mouse messages (RelayEvent)
  info.hwnd = tool->m_hWnd;
  info.uId = toolId;
  info.rect = rect;
  info.hinst = ::GetModuleHandleW(nullptr);
  info.lpszText = const_cast<wchar_t*>(text.c_str());
  return SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void CToolTipCtrl::UpdateTipText(const std::wstring& text, CWnd* tool, UINT_PTR toolId) const {
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  // The tool is found by the same window and toolId pair that was given to AddTool.
  info.hwnd = tool->m_hWnd;
  info.uId = toolId;
  info.hinst = ::GetModuleHandleW(nullptr);
  info.lpszText = const_cast<wchar_t*>(text.c_str());
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}
