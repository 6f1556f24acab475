// The row comparison and the stable column sort.
#include "controls/sort_keys.h"

#include "core/dotted_address.h"

namespace tessaly {

namespace {

// The empty text is static, so the returned reference stays valid for callers even when the column
// is out of range.
const std::wstring& TextAt(const RowTexts& row, int column) {
  static const std::wstring kEmpty;
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return kEmpty;
  return row[static_cast<std::size_t>(column)];
}

// A top-down merge sort over the half-open range [begin, end), merging through scratch, which must
// hold at least end elements.
void MergeSort(std::vector<std::size_t>& order, std::vector<std::size_t>& scratch, std::size_t begin,
               std::size_t end, const std::function<int(std::size_t, std::size_t)>& compare) {
  if (end - begin < 2) return;
  const std::size_t middle = begin + (end - begin) / 2;
  MergeSort(order, scratch, begin, middle, compare);
  MergeSort(order, scratch, middle, end, compare);
  std::size_t left = begin, right = middle, out = begin;
  while (left < middle && right < end) {
    // The right element overtakes only when the left one must go after it.
    scratch[out++] = compare(order[left], order[right]) > 0 ? order[right++] : order[left++];
  }
  while (left < middle) scratch[out++] = order[left++];
  while (right < end) scratch[out++] = order[right++];
  // Only the merged range is copied back, so the ranges of other levels of the recursion are
  // untouched.
  for (std::size_t i = begin; i < end; ++i) order[i] = scratch[i];
}

}  // namespace

int OrdinalTextCompare(const std::wstring& a, const std::wstring& b) {
  const int result = a.compare(b);
  // Clamps the result of std::wstring::compare to -1, 0 or 1.
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CompareRows(const RowTexts& row1, const RowTexts& row2, int column, bool ascending, const TextCompare& compare) {
  const std::wstring& t1 = TextAt(row1, column);
  const std::wstring& t2 = TextAt(row2, column);
  // These two columns compare as numbers whatever the texts look like, so a text that does not
  // convert gives whatever key DottedToNumber returns for it.
  if (column == kFirstDottedColumn || column == kSecondDottedColumn) {
    const std::uint32_t key1 = DottedToNumber(t1);
    const std::uint32_t key2 = DottedToNumber(t2);
    return (ascending ? key1 > key2 : key1 < key2) ? 1 : 0;
  }
  // A descending sort swaps the arguments instead of negating the result.
  return ascending ? compare(t1, t2) : compare(t2, t1);
}

bool ApplyColumnClick(SortState& state, int column) {
  // This also rejects every negative column.
  if (column <= kRowNumberColumn) return false;
  // Example: state column 3 ascending, a click on 3 gives descending; a click on 5 after that
  // gives column 5 ascending.
  state.ascending = column == state.column ? !state.ascending : true;
  state.column = column;
  return true;
}

std::vector<std::size_t> StableSortOrder(std::size_t count, const std::function<int(std::size_t, std::size_t)>& compare) {
  std::vector<std::size_t> order(count);
  // Starting from the identity, order[i] ends up as the original index of the row that goes in
  // place i.
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::vector<std::size_t> scratch(count);
  MergeSort(order, scratch, 0, count, compare);
  return order;
}

std::wstring RowNumberText(std::size_t index) { return std::to_wstring(index + 1); }

std::size_t SortableRows::AddRow(RowTexts texts) {
  texts.resize(columnCount_);
  rows_.push_back(std::move(texts));
  return rows_.size() - 1;
}

bool SortableRows::OnColumnClick(int column, const TextCompare& compare) {
  // Negative columns pass this check and are refused by ApplyColumnClick; a column past the row
  // width is refused before the state changes.
  if (column >= 0 && static_cast<std::size_t>(column) >= columnCount_) return false;
  if (!ApplyColumnClick(state_, column)) return false;
  const std::vector<std::size_t> order = StableSortOrder(rows_.size(), [&](std::size_t a, std::size_t b) {
    return CompareRows(rows_[a], rows_[b], state_.column, state_.ascending, compare);
  });
  std::vector<RowTexts> sorted;
  sorted.reserve(rows_.size());
  // Rows are moved, not copied, into their new places; rows_ is then replaced as a whole.
  for (std::size_t index : order) sorted.push_back(std::move(rows_[index]));
  rows_ = std::move(sorted);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Column 0 is rewritten with the new position, so the row now third reads "3"; with no
    // columns, rows have no column 0 to write.
    if (columnCount_ > 0) rows_[i][kRowNumberColumn] = RowNumberText(i);
  }
  return true;
}

}  // namespace tessaly
