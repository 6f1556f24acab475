// Sorting the real device list by clicks on its headings: direction toggles
// on a repeated click, the mark follows the sorted column, columns 3 and 4
// compare as dotted numbers and the others as text, "Index" does not sort,
// and the rows are renumbered. Network: networks/discovery.json.
#include <algorithm>

#include "tests/e2e/discovery_network.h"
#include "tests/e2e/driver/sim_device_win.h"
#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

class SortingTest : public E2eTest {
 protected:
  void StartWithFullList() {
    ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
    PressSearch();
    ASSERT_TRUE(WaitForRows(static_cast<int>(kNewRows.size())));
    ASSERT_TRUE(WaitForSearchEnd());
  }
  std::vector<std::wstring> Column(int column) const {
    std::vector<std::wstring> texts;
    for (const auto& row : List().Rows()) texts.push_back(row[static_cast<std::size_t>(column)]);
    return texts;
  }
  // Clicks a heading and waits until the mark shows `expected` there.
  void SortBy(int column, SortMark expected) {
    ASSERT_NO_FATAL_FAILURE(ClickHeading(column));
    ASSERT_TRUE(WaitUntil([&] { return List().Mark(column) == expected; }, 5000))
        << "no sort mark on column " << column;
  }
  // Column 0 reads 1, 2, 3 ... from the top.
  void ExpectNumberedFromOne() const {
    std::vector<std::wstring> expected;
    for (std::size_t i = 1; i <= kNewRows.size(); ++i) expected.push_back(std::to_wstring(i));
    EXPECT_EQ(Column(kIndex), expected);
  }
  // Only `column` carries a mark.
  void ExpectOnlyMarkOn(int column, SortMark mark) const {
    std::vector<SortMark> expected(kNewHeadings.size(), SortMark::None);
    expected[static_cast<std::size_t>(column)] = mark;
    EXPECT_EQ(List().Marks(), expected);
  }
};

std::vector<std::wstring> SortedByText(std::vector<std::wstring> texts, bool ascending) {
  std::stable_sort(texts.begin(), texts.end(), [ascending](const std::wstring& a, const std::wstring& b) {
    return ascending ? ::lstrcmpW(a.c_str(), b.c_str()) < 0 : ::lstrcmpW(b.c_str(), a.c_str()) < 0;
  });
  return texts;
}

TEST_F(SortingTest, NameHeadingTogglesDirectionAndMark) {
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  const std::vector<std::wstring> names = Column(kName);

  ASSERT_NO_FATAL_FAILURE(SortBy(kName, SortMark::Up));
  EXPECT_EQ(Column(kName), SortedByText(names, true));
  ExpectOnlyMarkOn(kName, SortMark::Up);
  ExpectNumberedFromOne();

  ASSERT_NO_FATAL_FAILURE(SortBy(kName, SortMark::Down));
  EXPECT_EQ(Column(kName), SortedByText(names, false));
  ExpectOnlyMarkOn(kName, SortMark::Down);
  ExpectNumberedFromOne();

  // Another column starts ascending and takes the mark.
  ASSERT_NO_FATAL_FAILURE(SortBy(kMac, SortMark::Up));
  EXPECT_EQ(Column(kMac), SortedByText(Column(kMac), true));
  ExpectOnlyMarkOn(kMac, SortMark::Up);
}

TEST_F(SortingTest, IpAddressSortsAsNumbers) {
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  ASSERT_NO_FATAL_FAILURE(SortBy(kIp, SortMark::Up));
  // As text, 192.168.1.108 and .200 would come before .64.
  const std::vector<std::wstring> ascending = {L"10.0.0.10",    L"10.0.0.21",    L"10.0.0.50",     L"10.0.0.60",
                                               L"192.168.0.64", L"192.168.1.64", L"192.168.1.108", L"192.168.1.200"};
  EXPECT_EQ(Column(kIp), ascending);
  ExpectNumberedFromOne();
  ASSERT_NO_FATAL_FAILURE(SortBy(kIp, SortMark::Down));
  EXPECT_EQ(Column(kIp), std::vector<std::wstring>(ascending.rbegin(), ascending.rend()));
  ExpectNumberedFromOne();
}

TEST_F(SortingTest, FirmwareSortsByItsDottedNumbers) {
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  ASSERT_NO_FATAL_FAILURE(SortBy(kFirmware, SortMark::Up));
  const std::vector<std::wstring> firmware = Column(kFirmware);
  auto position = [&](const std::wstring& text) {
    return std::find(firmware.begin(), firmware.end(), text) - firmware.begin();
  };
  // V5.1.4.2 reads as 0.1.4.2 and V5.1.30.5 as 0.1.30.5: numerically the
  // first comes first, as text the second would.
  EXPECT_LT(position(L"V5.1.4.2 build 220901"), position(L"V5.1.30.5 build 241001"));
  // "V4.0.8 build 230312" has no fourth number: 0.0.0.0, the smallest key.
  EXPECT_EQ(firmware.front(), L"V4.0.8 build 230312");
}

TEST_F(SortingTest, OtherColumnsSortAsText) {
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  ASSERT_NO_FATAL_FAILURE(SortBy(kChannels, SortMark::Up));
  // As text "16" and "32" come before "4" and "9".
  const std::vector<std::wstring> channels = {L"1", L"1", L"1", L"1", L"16", L"32", L"4", L"9"};
  EXPECT_EQ(Column(kChannels), channels);
}

TEST_F(SortingTest, IndexHeadingNeitherSortsNorMarks) {
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  ASSERT_NO_FATAL_FAILURE(SortBy(kName, SortMark::Up));
  const auto rows = List().Rows();
  ASSERT_NO_FATAL_FAILURE(ClickHeading(kIndex));
  EXPECT_EQ(List().Rows(), rows);
  ExpectOnlyMarkOn(kName, SortMark::Up);
}

TEST_F(SortingTest, ReplyAfterASortIsAppendedBelowWithTheNextNumber) {
  // Cued Camera answers only when cued, so its reply comes after the sort
  // however slow the machine is.
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  ASSERT_NO_FATAL_FAILURE(SortBy(kName, SortMark::Up));
  const auto sorted = List().Rows();
  ASSERT_EQ(sorted.size(), kNewRows.size());
  ASSERT_TRUE(CueDevice(kCuedDeviceIp));
  ASSERT_TRUE(WaitForRows(static_cast<int>(kNewRows.size()) + 1));
  const auto rows = List().Rows();
  ASSERT_EQ(rows.size(), kNewRows.size() + 1);
  EXPECT_EQ(std::vector<std::vector<std::wstring>>(rows.begin(), rows.end() - 1), sorted);
  EXPECT_EQ(rows.back()[kIp], kCuedDeviceIp);
  EXPECT_EQ(rows.back()[kIndex], std::to_wstring(kNewRows.size() + 1));
  // The next sort takes it in and renumbers.
  ASSERT_NO_FATAL_FAILURE(SortBy(kName, SortMark::Down));
  EXPECT_EQ(Column(kName), SortedByText(Column(kName), false));
  std::vector<std::wstring> numbers;
  for (std::size_t i = 1; i <= rows.size(); ++i) numbers.push_back(std::to_wstring(i));
  EXPECT_EQ(Column(kIndex), numbers);
}

}  // namespace
}  // namespace tessaly::e2e
