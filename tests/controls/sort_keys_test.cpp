// The row comparison and the column-click sort of the device list, on the
// portable list model.
#include "controls/sort_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tessaly {
namespace {

// Builds a row from a brace list of texts. Rows may be shorter than the list's column count.
RowTexts Row(std::initializer_list<const wchar_t*> texts) { return RowTexts(texts.begin(), texts.end()); }

// Columns 3 and 4 compare dotted numbers, and the answer is only 1 or 0. It is 1 when row1 must
// follow row2 in the chosen direction, otherwise 0. Ascending .3 against .20 gives 0 because 3 <
// 20, and equal rows give 0 in both directions.
TEST(CompareRows, DottedColumnsAnswerOnlyOneOrZero) {
  // Columns 3 and 4 hold 192.168.1.3 / 192.168.1.20 in row a and b.
  const RowTexts a = Row({L"1", L"", L"", L"192.168.1.3", L"10.0.0.9", L"x"});
  const RowTexts b = Row({L"2", L"", L"", L"192.168.1.20", L"10.0.0.10", L"y"});
  struct Case {
    const RowTexts* row1;
    const RowTexts* row2;
    int column;
    bool ascending;
    int result;
  };
  // Each pair appears in both orders and both directions. Swapping the rows or the direction flips
  // 0 and 1.
  const Case cases[] = {
      {&a, &b, 3, true, 0},  {&b, &a, 3, true, 1},  {&a, &b, 3, false, 1}, {&b, &a, 3, false, 0},
      {&a, &b, 4, true, 0},  {&b, &a, 4, true, 1},  {&a, &b, 4, false, 1}, {&b, &a, 4, false, 0},
      {&a, &a, 3, true, 0},  {&a, &a, 3, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareRows(*c.row1, *c.row2, c.column, c.ascending), c.result)
        << "column " << c.column << (c.ascending ? " ascending" : " descending");
  }
}

// Column 5 goes through the given text comparison. Ascending passes (a, b), descending passes (b,
// a), and the comparison's result, here 42, comes back untouched.
TEST(CompareRows, OtherColumnsReturnTheTextComparisonUnchanged) {
  const RowTexts a = Row({L"1", L"", L"", L"", L"", L"10.0.0.2"});
  const RowTexts b = Row({L"2", L"", L"", L"", L"", L"10.0.0.10"});
  std::vector<std::pair<std::wstring, std::wstring>> calls;
  const TextCompare recording = [&](const std::wstring& x, const std::wstring& y) {
    calls.emplace_back(x, y);
    return 42;
  };
  EXPECT_EQ(CompareRows(a, b, 5, true, recording), 42);
  EXPECT_EQ(CompareRows(a, b, 5, false, recording), 42);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(std::wstring(L"10.0.0.2"), std::wstring(L"10.0.0.10")));
  EXPECT_EQ(calls[1], std::make_pair(std::wstring(L"10.0.0.10"), std::wstring(L"10.0.0.2")));
  // Column 5 sorts as text, so 10.0.0.10 comes first.
  EXPECT_GT(CompareRows(a, b, 5, true), 0);
  EXPECT_LT(CompareRows(a, b, 5, false), 0);
  // A column a row lacks reads as empty text.
  EXPECT_LT(CompareRows(Row({L"1"}), b, 5, true), 0);
}

// The state starts at column -1, ascending. A new column starts ascending, and a repeat click
// toggles the direction. Column 0 returns false and leaves the state alone, so the click on 8
// after it still toggles to descending.
TEST(ColumnClick, TogglesOnTheSameColumnAndIgnoresTheIndex) {
  SortState state;
  struct Step {
    int column;
    bool sorts;
    int stateColumn;
    bool ascending;
  };
  const Step steps[] = {
      {0, false, -1, true}, {2, true, 2, true},  {2, true, 2, false}, {8, true, 8, true},
      {0, false, 8, true},  {8, true, 8, false}, {8, true, 8, true},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(ApplyColumnClick(state, s.column), s.sorts) << s.column;
    EXPECT_EQ(state.column, s.stateColumn);
    EXPECT_EQ(state.ascending, s.ascending);
  }
}

// Reads one column from every row in the list's current order. at() throws if a row is too short.
std::vector<std::wstring> Column(const SortableRows& list, int column) {
  std::vector<std::wstring> texts;
  for (const RowTexts& row : list.rows()) texts.push_back(row.at(static_cast<std::size_t>(column)));
  return texts;
}

using Texts = std::vector<std::wstring>;

// After the numeric sort the row holding .3 comes first, yet column 0 still reads 1, 2. The
// numbers follow the display position, not the row.
TEST(SortableRows, OldLayoutIpColumnSortsNumerically) {
  SortableRows list(9);
  list.AddRow(Row({L"1", L"DVR", L"a", L"192.168.1.20"}));
  list.AddRow(Row({L"2", L"DVR", L"b", L"192.168.1.3"}));
  ASSERT_TRUE(list.OnColumnClick(3));
  EXPECT_EQ(Column(list, 3), (Texts{L"192.168.1.3", L"192.168.1.20"}));
  EXPECT_EQ(Column(list, 0), (Texts{L"1", L"2"}));
  // Column 2 sorts as text.
  ASSERT_TRUE(list.OnColumnClick(2));
  EXPECT_EQ(Column(list, 2), (Texts{L"a", L"b"}));
}

TEST(SortableRows, NewLayoutFirmwareColumnSortsNumerically) {
  SortableRows list(14);
  list.AddRow(Row({L"1", L"", L"", L"5.1.30.5"}));
  list.AddRow(Row({L"2", L"", L"", L"5.1.4.2"}));
  ASSERT_TRUE(list.OnColumnClick(3));
  EXPECT_EQ(Column(list, 3), (Texts{L"5.1.4.2", L"5.1.30.5"}));
  // The New layout's subnet mask column sorts as text.
  SortableRows masks(14);
  masks.AddRow(Row({L"1", L"", L"", L"", L"", L"255.255.255.0"}));
  masks.AddRow(Row({L"2", L"", L"", L"", L"", L"255.0.0.0"}));
  ASSERT_TRUE(masks.OnColumnClick(5));
  EXPECT_EQ(Column(masks, 5), (Texts{L"255.0.0.0", L"255.255.255.0"}));
}

// In column 4, keys 2, 1, 2, 3, 2, 258 read as 2, 1, 2, 3, 2, 2, so r0, r2, r4 and r5 tie.
// Ascending puts r1 first and r3 last. The descending click starts from that order, so it moves r3
// to the front and r1 to the end while the tied rows keep r0, r2, r4, r5. It is not a reversal of
// the ascending order.
TEST(SortableRows, EqualKeysKeepTheirOrderInBothDirections) {
  struct Case {
    int column;
    Texts keys;        // row i is named r<i> in column 1
    Texts ascending;   // names after the first click
    Texts descending;  // names after the second click, which starts from the first's order
  };
  const Case cases[] = {
      // 10.0.0.258 equals 10.0.0.2 (low 8 bits), so four rows share a key.
      {4,
       {L"10.0.0.2", L"10.0.0.1", L"10.0.0.2", L"10.0.0.3", L"10.0.0.2", L"10.0.0.258"},
       {L"r1", L"r0", L"r2", L"r4", L"r5", L"r3"},
       {L"r3", L"r0", L"r2", L"r4", L"r5", L"r1"}},
      {9, {L"b", L"a", L"b", L"c", L"b"}, {L"r1", L"r0", L"r2", L"r4", L"r3"}, {L"r3", L"r0", L"r2", L"r4", L"r1"}},
  };
  for (const Case& c : cases) {
    SortableRows list(14);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      RowTexts row(14);
      row[1] = L"r" + std::to_wstring(i);
      row[static_cast<std::size_t>(c.column)] = c.keys[i];
      list.AddRow(row);
    }
    ASSERT_TRUE(list.OnColumnClick(c.column));
    EXPECT_EQ(Column(list, 1), c.ascending) << c.column;
    ASSERT_TRUE(list.OnColumnClick(c.column));
    EXPECT_EQ(Column(list, 1), c.descending) << c.column;
    Texts numbers;
    for (std::size_t i = 0; i < c.keys.size(); ++i) numbers.push_back(std::to_wstring(i + 1));
    EXPECT_EQ(Column(list, 0), numbers);
  }
}

// Rows b, a stay unsorted, and the state column remains -1.
TEST(SortableRows, IndexClickDoesNothingAndLaterRowsAreAppended) {
  SortableRows list(3);
  list.AddRow(Row({L"1", L"b"}));
  list.AddRow(Row({L"2", L"a"}));
  EXPECT_FALSE(list.OnColumnClick(0));
  EXPECT_EQ(Column(list, 1), (Texts{L"b", L"a"}));
  EXPECT_EQ(list.sortState().column, -1);

  ASSERT_TRUE(list.OnColumnClick(1));
  EXPECT_EQ(Column(list, 1), (Texts{L"a", L"b"}));
  EXPECT_EQ(Column(list, 0), (Texts{L"1", L"2"}));
  // A row arriving after the sort goes to the bottom with the next number.
  EXPECT_EQ(list.AddRow(Row({RowNumberText(list.rows().size()).c_str(), L"0"})), 2u);
  EXPECT_EQ(Column(list, 1), (Texts{L"a", L"b", L"0"}));
  EXPECT_EQ(Column(list, 0), (Texts{L"1", L"2", L"3"}));
  EXPECT_EQ(list.rows().back().size(), 3u);
}

// DeleteAllRows keeps the sort state, here column 1 ascending, so the next click on column 1
// toggles to descending. Deleting an empty list again is harmless.
TEST(SortableRows, EmptyingKeepsTheSortStateSoTheNextClickToggles) {
  SortableRows list(3);
  list.AddRow(Row({L"1", L"a"}));
  ASSERT_TRUE(list.OnColumnClick(1));
  list.DeleteAllRows();
  EXPECT_TRUE(list.rows().empty());
  list.DeleteAllRows();
  list.AddRow(Row({L"1", L"a"}));
  list.AddRow(Row({L"2", L"b"}));
  ASSERT_TRUE(list.OnColumnClick(1));
  EXPECT_FALSE(list.sortState().ascending);
  EXPECT_EQ(Column(list, 1), (Texts{L"b", L"a"}));
  // Column 3 does not exist in a three-column list, so the click returns false.
  EXPECT_FALSE(list.OnColumnClick(3));  // no such column
}

// StableSortOrder returns a permutation of 0..count-1. Its comparison answers 1 when a must follow
// b, as CompareRows does. Keys from 0..9 force many ties, the sizes include 0 and 1, and seed 7
// makes the run repeatable.
TEST(StableSortOrder, AgreesWithStdStableSort) {
  std::mt19937 random(7);
  for (std::size_t count : {0u, 1u, 2u, 3u, 17u, 200u}) {
    std::vector<int> keys(count);
    for (int& k : keys) k = static_cast<int>(random() % 10);
    const std::vector<std::size_t> order =
        StableSortOrder(count, [&](std::size_t a, std::size_t b) { return keys[a] > keys[b] ? 1 : 0; });
    std::vector<std::size_t> expected(count);
    for (std::size_t i = 0; i < count; ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    EXPECT_EQ(order, expected) << count;
  }
}

}  // namespace
}  // namespace tessaly
