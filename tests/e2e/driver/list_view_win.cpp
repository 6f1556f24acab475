// Cross-process list view and header reading through records written into
// the program's memory.
#include "tests/e2e/driver/list_view_win.h"

#include <commctrl.h>

#include "tests/e2e/driver/remote_memory_win.h"

namespace tessaly::e2e {

namespace {

// The size of the cell-text buffer written into the program's memory.
constexpr int kTextCapacity = 512;  // characters, more than any cell holds
constexpr DWORD kMessageTimeoutMs = 5000;
constexpr int kEdgeMargin = 12;  // pixels

// Returns 0 on timeout, on a hung target and on failure alike, so callers cannot tell these apart
// from a genuine zero result.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result)) return 0;
  return static_cast<LRESULT>(result);
}

// Takes the centre of a rectangle in `window`'s client coordinates and converts it to screen
// coordinates for mouse input.
POINT CentreOnScreen(HWND window, const RECT& rect) {
  POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ::ClientToScreen(window, &point);
  return point;
}

}  // namespace

RemoteListView::RemoteListView(HWND list, HANDLE process) : m_list(list), m_process(process) {}

HWND RemoteListView::Header() const { return reinterpret_cast<HWND>(Send(m_list, LVM_GETHEADER, 0, 0)); }

int RemoteListView::RowCount() const { return static_cast<int>(Send(m_list, LVM_GETITEMCOUNT, 0, 0)); }

int RemoteListView::ColumnCount() const {
  HWND header = Header();
  return header == nullptr ? 0 : static_cast<int>(Send(header, HDM_GETITEMCOUNT, 0, 0));
}

// One remote block holds the LVITEMW followed by the text buffer, and pszText holds the
// program-side address of that buffer.
std::wstring RemoteListView::Text(int row, int column) const {
  RemoteMemory remote(m_process, sizeof(LVITEMW) + kTextCapacity * sizeof(wchar_t));
  if (!remote.ok()) return {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = static_cast<LPWSTR>(remote.at(sizeof item));
  item.cchTextMax = kTextCapacity;
  wchar_t empty = 0;
  // A terminator is written at the start of the buffer before the item is sent.
  if (!remote.Write(0, &item, sizeof item) || !remote.Write(sizeof item, &empty, sizeof empty)) return {};
  // The result is the number of characters copied, without the terminator; zero or failure gives
  // an empty string.
  LRESULT length = Send(m_list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), remote.address());
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  if (!remote.Read(sizeof item, text.data(), text.size() * sizeof(wchar_t))) return {};
  return text;
}

int RemoteListView::ColumnWidth(int column) const {
  return static_cast<int>(Send(m_list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

// The program measures the string in its own list's font; a failed allocation or write gives 0.
int RemoteListView::StringWidth(const std::wstring& text) const {
  RemoteMemory remote(m_process, (text.size() + 1) * sizeof(wchar_t));
  if (!remote.ok() || !remote.Write(0, text.c_str(), (text.size() + 1) * sizeof(wchar_t))) return 0;
  return static_cast<int>(Send(m_list, LVM_GETSTRINGWIDTHW, 0, remote.address()));
}

// Returns one text per header column, Index included, so the result lines up with the list's
// column numbers.
std::vector<std::wstring> RemoteListView::Row(int row) const {
  std::vector<std::wstring> texts;
  const int columns = ColumnCount();
  for (int column = 0; column < columns; ++column) texts.push_back(Text(row, column));
  return texts;
}

std::vector<std::vector<std::wstring>> RemoteListView::Rows() const {
  std::vector<std::vector<std::wstring>> rows;
  const int count = RowCount();
  for (int row = 0; row < count; ++row) rows.push_back(Row(row));
  return rows;
}

std::vector<std::wstring> RemoteListView::Headings() const {
  std::vector<std::wstring> headings;
  HWND header = Header();
  const int columns = ColumnCount();
  // One remote block is allocated for all columns and reused for each one.
  RemoteMemory remote(m_process, sizeof(HDITEMW) + kTextCapacity * sizeof(wchar_t));
  if (header == nullptr || !remote.ok()) return headings;
  for (int column = 0; column < columns; ++column) {
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = static_cast<LPWSTR>(remote.at(sizeof item));
    item.cchTextMax = kTextCapacity;
    std::wstring text(kTextCapacity, L'\0');
    // The buffer is reset to zeros each time; on any failure an empty heading is added so later
    // headings keep their positions.
    if (!remote.Write(0, &item, sizeof item) || !remote.Write(sizeof item, text.data(), text.size() * sizeof(wchar_t)) ||
        !Send(header, HDM_GETITEMW, static_cast<WPARAM>(column), remote.address()) ||
        !remote.Read(sizeof item, text.data(), text.size() * sizeof(wchar_t))) {
      headings.emplace_back();
      continue;
    }
    // Going through c_str() cuts the text at the first null, dropping the rest of the zero-filled
    // buffer.
    headings.push_back(text.c_str());
  }
  return headings;
}

SortMark RemoteListView::Mark(int column) const {
  HWND header = Header();
  RemoteMemory remote(m_process, sizeof(HDITEMW));
  if (header == nullptr || !remote.ok()) return SortMark::None;
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  if (!remote.Write(0, &item, sizeof item) || !Send(header, HDM_GETITEMW, static_cast<WPARAM>(column), remote.address()) ||
      !remote.Read(0, &item, sizeof item)) {
    return SortMark::None;
  }
  // If a header somehow carried both flags, Up is reported.
  if (item.fmt & HDF_SORTUP) return SortMark::Up;
  if (item.fmt & HDF_SORTDOWN) return SortMark::Down;
  return SortMark::None;
}

std::vector<SortMark> RemoteListView::Marks() const {
  std::vector<SortMark> marks;
  const int columns = ColumnCount();
  for (int column = 0; column < columns; ++column) marks.push_back(Mark(column));
  return marks;
}

std::optional<POINT> RemoteListView::RowPoint(int row) const {
  // The row is first scrolled fully into view vertically, because FALSE rejects partial
  // visibility; the horizontal position is handled by ScrolledIntoView.
  Send(m_list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  auto locate = [&]() -> std::optional<POINT> {
    RemoteMemory remote(m_process, sizeof(RECT));
    // LVM_GETITEMRECT reads the wanted part from rect.left, so LVIR_LABEL must be written into the
    // program's memory before the call.
    RECT rect{LVIR_LABEL, 0, 0, 0};
    if (!remote.Write(0, &rect, sizeof rect) ||
        !Send(m_list, LVM_GETITEMRECT, static_cast<WPARAM>(row), remote.address()) || !remote.Read(0, &rect, sizeof rect)) {
      return std::nullopt;
    }
    return CentreOnScreen(m_list, rect);
  };
  return ScrolledIntoView(locate);
}

std::optional<POINT> RemoteListView::HeadingPoint(int column) const {
  HWND header = Header();
  if (header == nullptr) return std::nullopt;
  auto locate = [&]() -> std::optional<POINT> {
    RemoteMemory remote(m_process, sizeof(RECT));
    RECT rect{};
    // HDM_GETITEMRECT only fills in the rectangle, so nothing is written into the remote block
    // first.
    if (!remote.ok() || !Send(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), remote.address()) ||
        !remote.Read(0, &rect, sizeof rect)) {
      return std::nullopt;
    }
    return CentreOnScreen(header, rect);
  };
  return ScrolledIntoView(locate);
}

// Checks only the horizontal position, scrolls at most once and locates again, then returns that
// second point even if it is still near an edge.
std::optional<POINT> RemoteListView::ScrolledIntoView(const std::function<std::optional<POINT>()>& locate) const {
  std::optional<POINT> point = locate();
  if (!point) return point;
  RECT visible{};
  ::GetClientRect(m_list, &visible);
  ::MapWindowPoints(m_list, nullptr, reinterpret_cast<POINT*>(&visible), 2);
  // Keep clear of the edges, where a click may land on a divider or border.
  if (point->x < visible.left + kEdgeMargin || point->x > visible.right - kEdgeMargin) {
    // For example, a visible span from 100 to 500 and a point at x 700 give dx = 700 - 300 = 400,
    // a scroll of 400 pixels to the right.
    const int dx = point->x - (visible.left + visible.right) / 2;
    Send(m_list, LVM_SCROLL, static_cast<WPARAM>(dx), 0);
    point = locate();
  }
  return point;
}

}  // namespace tessaly::e2e
