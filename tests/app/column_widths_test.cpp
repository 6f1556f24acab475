// Saved column widths: the binary entry "1000" of the profile section
// "ListCtrls" (count, then one 32-bit width per column) applies only when its
// count matches the columns and it holds every width it announces.
#include <cstdint>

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
  CWinApp app{L"Tessaly"};
};

const std::vector<int> kOldDefaults = {50, 80, 100, 100, 100, 100, 80, 80, 80};

TEST_F(ColumnWidthsTest, MatchingEntryRestoresEveryWidth) {
  StoreWidths({9, 40, 90, 120, 130, 110, 140, 70, 70, 60});
  CreateWindowInMode(L"0");
  EXPECT_EQ(Widths(dialog), (std::vector<int>{40, 90, 120, 130, 110, 140, 70, 70, 60}));
}

TEST_F(ColumnWidthsTest, WrongCountOrShortEntryChangesNothing) {
  for (const std::vector<std::uint32_t>& stored :
       {std::vector<std::uint32_t>{14, 40, 90}, std::vector<std::uint32_t>{9, 40, 90, 120}, std::vector<std::uint32_t>{}}) {
    StoreWidths(stored);
    SetStoredSearchType(L"0");
    ProbeDlg window;  // one window per case: a window object runs once
    ASSERT_TRUE(window.Create(IDD_MAIN, nullptr));
    EXPECT_EQ(Widths(window), kOldDefaults) << stored.size();
    ::DestroyWindow(window.m_hWnd);
  }
}

}  // namespace
