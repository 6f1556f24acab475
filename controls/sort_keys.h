// Sort keys of the device list: the row comparison of a column-click sort, the click-toggling of the sort
// state, and a portable model of the sortable list that does what the list
// view's own sort does with that comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// One row's texts, one per column in column order.
using RowTexts = std::vector<std::wstring>;

// The two columns that always sort by DottedToNumber (core/dotted_address.h), whatever the layout.
constexpr int kFirstDottedColumn = 3;
constexpr int kSecondDottedColumn = 4;
// Column 0 holds the row number and never sorts.
constexpr int kRowNumberColumn = 0;

// A text comparison: negative, zero or positive as a is before, equal to or
// after b. The Windows list hands lstrcmpW here.
using TextCompare = std::function<int(const std::wstring& a, const std::wstring& b)>;

// Code-unit order, the portable stand-in for the locale comparison.
int OrdinalTextCompare(const std::wstring& a, const std::wstring& b);

// Positive when row1 goes after row2 in a sort by `column`. Columns 3 and 4
// compare DottedToNumber keys and answer only 1 or 0 (1 when key1 > key2
// ascending, key1 < key2 descending). Other columns return `compare`(t1, t2)
// ascending and `compare`(t2, t1) descending, unchanged. A column a row does
// not have reads as the empty text.
int CompareRows(const RowTexts& row1, const RowTexts& row2, int column, bool ascending,
                const TextCompare& compare = OrdinalTextCompare);

// The last sort of a list: column -1 = never sorted.
struct SortState {
  int column = -1;
  bool ascending = true;
};

// A click on the heading of `column`: returns false and changes nothing for
// the row-number column (or a negative one); otherwise the same column
// toggles the direction and another column starts ascending.
bool ApplyColumnClick(SortState& state, int column);

// Indices 0..count-1 in sorted order. Stable: an element moves behind
// another only when compare(it, other) is positive, which the 1-or-0
// numeric comparison relies on.
std::vector<std::size_t> StableSortOrder(std::size_t count, const std::function<int(std::size_t, std::size_t)>& compare);

// "1", "2", ... for the row at zero-based `index`.
std::wstring RowNumberText(std::size_t index);

// The sortable list without a window: rows of column-count texts, appended
// at the end, sorted by column clicks and renumbered in column 0 after each
// sort.
class SortableRows {
 public:
  explicit SortableRows(std::size_t columnCount) : columnCount_(columnCount) {}

  // Appends a row; missing texts read as empty, extra ones are dropped.
  // Returns the new row's index.
  std::size_t AddRow(RowTexts texts);
  // Keeps the sort state, so the next click on the same column toggles on.
  void DeleteAllRows() { rows_.clear(); }
  // Returns true when the click sorted the rows.
  bool OnColumnClick(int column, const TextCompare& compare = OrdinalTextCompare);

  const std::vector<RowTexts>& rows() const { return rows_; }
  const SortState& sortState() const { return state_; }

 private:
  std::size_t columnCount_;
  std::vector<RowTexts> rows_;
  SortState state_;
};

}  // namespace tessaly
