// Sortable list: rows with text copies, column-click sorting, header marks
// and saved widths from the "ListCtrls" profile section.
#include "controls/sort_list_ctrl_win.h"

#include <cwchar>

#include "controls/sort_keys.h"
#include "core/byte_io.h"
#include "framework/win_app.h"

void CSortHeaderCtrl::SetSortMark(int column, int ascending) {
  m_nSortColumn = column;
  m_bAscending = ascending;
  int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    if (!GetItem(i, &item)) continue;
    // Both marks are cleared on every heading, so only `column` shows one afterwards.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == column) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
    SetItem(i, &item);
  }
  Invalidate(true);
}

void CSortHeaderCtrl::Serialize(const std::vector<std::uint8_t>& stored, CListCtrl& list) {
  tessaly::ByteReader reader(stored.data(), stored.size());
  // The first 32 bits are the count; it must equal the number of headings or nothing is applied.
  std::uint32_t count = reader.u32le(0);
  if (!reader.ok() || count != static_cast<std::uint32_t>(GetItemCount())) return;
  std::vector<int> widths;
  // Width i is at byte 4 + 4 * i: three columns need 16 bytes. A read past the end returns 0 and
  // clears ok.
  for (std::uint32_t i = 0; i < count; ++i) widths.push_back(static_cast<int>(reader.u32le(4 + 4 * i)));
  // A value shorter than its count announces is ignored as a whole.
  if (!reader.ok()) return;
  for (std::uint32_t i = 0; i < count; ++i) list.SetColumnWidth(static_cast<int>(i), widths[i]);
}

CSortListCtrl::~CSortListCtrl() = default;

const MessageMap* CSortListCtrl::GetMessageMap() const {
  static const MessageMapEntry entries[] = {
      OnReflectNotifyEntry<&CSortListCtrl::OnColumnClick>(LVN_COLUMNCLICK),
      OnMessageEntry<&CSortListCtrl::OnDestroy>(WM_DESTROY),
  };
  // The count 2 must match the number of entries above.
  static const MessageMap map = {CListCtrl::GetMessageMap(), entries, 2};
  return &map;
}

void CSortListCtrl::PreSubclassWindow() {
  // The base handling runs first; then the header is subclassed, so m_header is the object whose
  // sort marks are set.
  CListCtrl::PreSubclassWindow();
  m_header.SubclassWindow(GetHeaderCtrl());
}

void CSortListCtrl::SetColumnCount(int count) {
  m_nColumnCount = count;
  CWinApp* app = GetApp();
  if (app == nullptr) return;
  std::vector<std::uint8_t> stored;
  // The key is the control's dialog ID as decimal text; a missing value leaves the widths as they
  // are.
  if (!app->GetProfileBinary(L"ListCtrls", std::to_wstring(::GetDlgCtrlID(m_hWnd)), stored)) return;
  if (!stored.empty()) {
    m_header.Serialize(stored, *this);
    m_header.Invalidate(true);
  }
}

int CSortListCtrl::AddRow(const std::vector<std::wstring>& texts) {
  auto* row = new RowData;
  row->texts.resize(static_cast<std::size_t>(m_nColumnCount));
  // Texts past the column count are dropped and missing ones stay empty.
  for (int column = 0; column < m_nColumnCount && static_cast<std::size_t>(column) < texts.size(); ++column) {
    row->texts[static_cast<std::size_t>(column)] = texts[static_cast<std::size_t>(column)];
  }
  // The row goes in with its data in one insert, and the list's own
  // procedure is called directly: these messages are not for this object's
  // message map, and the subclass procedure's object lookup costs a round
  // trip to the window server under Wine for each of them. A search can
  // add a thousand rows of fourteen texts at once.
  std::wstring first = row->texts.empty() ? std::wstring() : row->texts[0];
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = GetItemCount();
  // The list view copies the text during the insert, so pointing into the local string is enough.
  item.pszText = first.data();
  item.lParam = reinterpret_cast<LPARAM>(row);
  const int index = static_cast<int>(DefWindowProc(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // A failed insert leaves the row data owned by nobody else, so it is deleted here.
  if (index < 0) {
    delete row;
    return index;
  }
  // Column 0 came with the insert; the other columns are set one by one from the row's own copy.
  for (int column = 1; column < m_nColumnCount; ++column) {
    LVITEMW sub{};
    sub.iSubItem = column;
    sub.pszText = row->texts[static_cast<std::size_t>(column)].data();
    DefWindowProc(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
  }
  return index;
}

void CSortListCtrl::FreeRowData() {
  int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    // The data pointer is zeroed after deletion, so a later pass over the same items deletes
    // nothing twice.
    delete reinterpret_cast<RowData*>(GetItemData(i));
    SetItemData(i, 0);
  }
}

void CSortListCtrl::DeleteAllRows() {
  // The row data must be freed while the items still hold the pointers; after DeleteAllItems they
  // are lost.
  FreeRowData();
  DeleteAllItems();
}

LRESULT CSortListCtrl::OnDestroy(WPARAM wParam, LPARAM lParam) {
  // Rows still present at destruction are freed before default handling.
  FreeRowData();
  return DefWindowProc(WM_DESTROY, wParam, lParam);
}

int CALLBACK CSortListCtrl::CompareRows(LPARAM row1, LPARAM row2, LPARAM list) {
  const auto* first = reinterpret_cast<const RowData*>(row1);
  const auto* second = reinterpret_cast<const RowData*>(row2);
  const auto* self = reinterpret_cast<const CSortListCtrl*>(list);
  // A missing pointer compares as equal.
  if (first == nullptr || second == nullptr || self == nullptr) return 0;
  // The locale-aware lstrcmpW is used for text columns, and the sort column and direction are read
  // from the list itself.
  return tessaly::CompareRows(first->texts, second->texts, self->m_nSortColumn, self->m_bAscending != 0,
                              [](const std::wstring& a, const std::wstring& b) { return ::lstrcmpW(a.c_str(), b.c_str()); });
}

void CSortListCtrl::OnColumnClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
  // The row-number column never sorts, and the sort state is left as it was.
  if (column == 0) return;
  m_bAscending = column == m_nSortColumn ? !m_bAscending : 1;
  m_nSortColumn = column;
  m_header.SetSortMark(column, m_bAscending);
  // The list view calls CompareRows with each row's data pointer and this object.
  SortItems(&CSortListCtrl::CompareRows, reinterpret_cast<LPARAM>(this));
  int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    std::wstring number = std::to_wstring(i + 1);
    // The stored copy of column 0 changes only when the list accepted the new number, so the two
    // stay alike.
    if (SetItemText(i, 0, number)) {
      auto* row = reinterpret_cast<RowData*>(GetItemData(i));
      if (row != nullptr && !row->texts.empty()) row->texts[0] = number;
    }
  }
}
