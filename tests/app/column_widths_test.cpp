// Column widths: the defaults, where the address and MAC columns are wide
// enough for their widest texts at the list's font; and saved widths, the
// binary entry "1000" of the profile section "ListCtrls" (count, then one
// 32-bit width per column), which win when their count matches the columns
// and the entry holds every width it announces.
#include <cstdint>

#include "discovery/device_rows.h"
#include "framework/win_app.h"
#include "spine_fixture.h"

namespace {

const wchar_t kKey[] = L"Software\\Tessaly\\ListCtrls";

void StoreWidths(const std::vector<std::uint32_t>& words) {
  std::vector<BYTE> bytes;
  for (std::uint32_t w : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(w >> (8 * i)));
  }
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ::RegSetValueExW(key, L"1000", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
  ::RegCloseKey(key);
}

class ColumnWidthsTest : public SpineTest {
 protected:
  void TearDown() override {
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    SpineTest::TearDown();
  }
  static std::vector<int> Widths(const ProbeDlg& window) {
    std::vector<int> widths;
    for (int i = 0; i < window.m_listDevices.columnCount(); ++i) widths.push_back(window.m_listDevices.GetColumnWidth(i));
    return widths;
  }
  // The widths of a fresh window in `storedType` mode, before any entry is stored.
  static std::vector<int> DefaultWidths(const wchar_t* storedType) {
    SetStoredSearchType(storedType);
    ProbeDlg window;
    EXPECT_TRUE(window.Create(IDD_MAIN, nullptr));
    std::vector<int> widths = Widths(window);
    ::DestroyWindow(window.m_hWnd);
    return widths;
  }
  CWinApp app{L"Tessaly"};
};

// A row holding every column's widest text; the column auto-size of the list
// view itself then tells the width that shows it whole.
TEST_F(ColumnWidthsTest, AddressAndMacColumnsShowTheirWidestTextsWhole) {
  for (const wchar_t* storedType : {L"0", L"1"}) {
    SCOPED_TRACE(storedType[0] == L'0' ? "Old mode" : "New mode");
    SetStoredSearchType(storedType);
    ProbeDlg window;
    ASSERT_TRUE(window.Create(IDD_MAIN, nullptr));
    const auto& columns = tessaly::ColumnsOf(storedType[0] == L'0' ? tessaly::ListLayout::Old : tessaly::ListLayout::New);
    std::vector<std::wstring> row;
    for (const tessaly::ListColumn& column : columns) row.push_back(column.widestText ? column.widestText : L"");
    window.m_listDevices.AddRow(row);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
      const int width = window.m_listDevices.GetColumnWidth(i);
      if (columns[i].widestText == nullptr) {
        EXPECT_EQ(width, columns[i].width) << "column " << i << " keeps its width";
        continue;
      }
      EXPECT_GE(width, columns[i].width) << "column " << i;
      window.m_listDevices.SendMessage(LVM_SETCOLUMNWIDTH, i, LVSCW_AUTOSIZE);
      EXPECT_GE(width, window.m_listDevices.GetColumnWidth(i)) << "column " << i << " cuts its widest text";
    }
    ::DestroyWindow(window.m_hWnd);
  }
}

TEST_F(ColumnWidthsTest, MatchingEntryRestoresEveryWidth) {
  StoreWidths({9, 40, 90, 120, 130, 110, 140, 70, 70, 60});
  CreateWindowInMode(L"0");
  EXPECT_EQ(Widths(dialog), (std::vector<int>{40, 90, 120, 130, 110, 140, 70, 70, 60}));
}

TEST_F(ColumnWidthsTest, WrongCountOrShortEntryChangesNothing) {
  const std::vector<int> oldDefaults = DefaultWidths(L"0");
  for (const std::vector<std::uint32_t>& stored :
       {std::vector<std::uint32_t>{14, 40, 90}, std::vector<std::uint32_t>{9, 40, 90, 120}, std::vector<std::uint32_t>{}}) {
    StoreWidths(stored);
    SetStoredSearchType(L"0");
    ProbeDlg window;  // one window per case: a window object runs once
    ASSERT_TRUE(window.Create(IDD_MAIN, nullptr));
    EXPECT_EQ(Widths(window), oldDefaults) << stored.size();
    ::DestroyWindow(window.m_hWnd);
  }
}

}  // namespace
