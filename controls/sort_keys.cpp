// DottedToNumber, the row comparison and the stable column sort.
#include "controls/sort_keys.h"

#include <limits>

namespace tessaly {

namespace {

constexpr std::ptrdiff_t kNotFound = -1;

// Position of the first '.' at or after `start`, or kNotFound.
std::ptrdiff_t FindDot(std::wstring_view text, std::ptrdiff_t start) {
  if (start < 0 || static_cast<std::size_t>(start) >= text.size()) return kNotFound;
  const std::size_t found = text.find(L'.', static_cast<std::size_t>(start));
  return found == std::wstring_view::npos ? kNotFound : static_cast<std::ptrdiff_t>(found);
}

// The piece [start, start + length), clipped to the text; empty for a
// negative length.
std::wstring_view Piece(std::wstring_view text, std::ptrdiff_t start, std::ptrdiff_t length) {
  if (length < 0 || start < 0 || static_cast<std::size_t>(start) >= text.size()) return {};
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// Leading decimal number of `piece`, saturating at the 32-bit limits.
std::int32_t LeadingNumber(std::wstring_view piece) {
  std::size_t i = 0;
  while (i < piece.size() && IsBlank(piece[i])) ++i;
  bool negative = false;
  if (i < piece.size() && (piece[i] == L'+' || piece[i] == L'-')) negative = piece[i++] == L'-';
  std::int64_t value = 0;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  for (; i < piece.size() && piece[i] >= L'0' && piece[i] <= L'9'; ++i) {
    value = value * 10 + (piece[i] - L'0');
    if (value > limit) value = limit;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::uint32_t LowByte(std::int32_t number) { return static_cast<std::uint32_t>(number) & 0xFFu; }

const std::wstring& TextAt(const RowTexts& row, int column) {
  static const std::wstring kEmpty;
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return kEmpty;
  return row[static_cast<std::size_t>(column)];
}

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
  for (std::size_t i = begin; i < end; ++i) order[i] = scratch[i];
}

}  // namespace

std::uint32_t DottedToNumber(std::wstring_view text) {
  const std::ptrdiff_t p1 = FindDot(text, 0);
  const std::int32_t w = LeadingNumber(Piece(text, 0, p1));
  const std::ptrdiff_t s2 = p1 + 1;
  const std::ptrdiff_t p2 = FindDot(text, s2);
  const std::int32_t x = LeadingNumber(Piece(text, s2, p2 - s2));
  const std::ptrdiff_t s3 = p2 + 1;
  const std::ptrdiff_t p3 = FindDot(text, s3);
  const std::int32_t y = LeadingNumber(Piece(text, s3, p3 - s3));
  const std::ptrdiff_t s4 = p3 + 1;
  const std::int32_t z = LeadingNumber(Piece(text, s4, static_cast<std::ptrdiff_t>(text.size()) - s4));
  return (LowByte(w) << 24) | (LowByte(x) << 16) | (LowByte(y) << 8) | LowByte(z);
}

int OrdinalTextCompare(const std::wstring& a, const std::wstring& b) {
  const int result = a.compare(b);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CompareRows(const RowTexts& row1, const RowTexts& row2, int column, bool ascending, const TextCompare& compare) {
  const std::wstring& t1 = TextAt(row1, column);
  const std::wstring& t2 = TextAt(row2, column);
  if (column == kFirstDottedColumn || column == kSecondDottedColumn) {
    const std::uint32_t key1 = DottedToNumber(t1);
    const std::uint32_t key2 = DottedToNumber(t2);
    return (ascending ? key1 > key2 : key1 < key2) ? 1 : 0;
  }
  return ascending ? compare(t1, t2) : compare(t2, t1);
}

bool ApplyColumnClick(SortState& state, int column) {
  if (column <= kRowNumberColumn) return false;
  state.ascending = column == state.column ? !state.ascending : true;
  state.column = column;
  return true;
}

std::vector<std::size_t> StableSortOrder(std::size_t count, const std::function<int(std::size_t, std::size_t)>& compare) {
  std::vector<std::size_t> order(count);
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
  if (column >= 0 && static_cast<std::size_t>(column) >= columnCount_) return false;
  if (!ApplyColumnClick(state_, column)) return false;
  const std::vector<std::size_t> order = StableSortOrder(rows_.size(), [&](std::size_t a, std::size_t b) {
    return CompareRows(rows_[a], rows_[b], state_.column, state_.ascending, compare);
  });
  std::vector<RowTexts> sorted;
  sorted.reserve(rows_.size());
  for (std::size_t index : order) sorted.push_back(std::move(rows_[index]));
  rows_ = std::move(sorted);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (columnCount_ > 0) rows_[i][kRowNumberColumn] = RowNumberText(i);
  }
  return true;
}

}  // namespace tessaly
