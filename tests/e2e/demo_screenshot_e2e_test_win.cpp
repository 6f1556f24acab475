// Pictures of the real program on the demo network (sim/networks/default.json,
// the network tools/run-tessaly shows) for docs/screenshots: the main window
// with the devices a New-mode search lists, and the upgrade panel. Each
// picture is one case: the steps that bring the program there after the
// search, and the window to take, the main window or one of the program's
// message boxes. With TESSALY_E2E_SCREENSHOTS set to a folder the pictures
// are saved there. Every listed address and MAC shows whole in its column.
//
// The program's one Chinese message box ("密码错误", the KEL upgrade path)
// is the next case: select the KEL device (type code 100 to 199), open the
// Upgrade tab, give a package and a password, press Upgrade, and take the
// box that WaitForMessageBox finds.
#include "tests/e2e/driver/screenshot_win.h"
#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

constexpr DWORD kPaintTimeoutMs = 10000;
constexpr DWORD kSettleMs = 300;
constexpr DWORD kQuietMs = 500;
constexpr DWORD kPanelTimeoutMs = 5000;
// What the list view adds around a cell's text.
constexpr int kCellTextPadding = 12;

// New-mode columns whose texts must show whole: IP address, subnet mask,
// gateway, DNS and MAC.
constexpr int kWholeTextColumns[] = {4, 5, 6, 7, 8};

class DemoScreenshotTest;

struct DemoPicture {
  const char* name;
  const wchar_t* file;
  // Brings the program to what the picture shows; returns the window to
  // take, or null when it could not (the step says why).
  HWND (DemoScreenshotTest::*show)();
};

class DemoScreenshotTest : public E2eTest, public ::testing::WithParamInterface<DemoPicture> {
 public:
  HWND MainWindow() { return window->handle(); }

  HWND UpgradePanel() {
    ClickRow(0);
    window->Command(IDC_TAB_UPGRADE);
    // The tab shows the panel, then hides the Modify tab's fields.
    const bool shown =
        WaitUntil([&] { return Panel() != nullptr && !window->Visible(IDC_IP); }, kPanelTimeoutMs);
    EXPECT_TRUE(shown) << "the upgrade panel did not take the Modify tab's place";
    return shown ? window->handle() : nullptr;
  }

 protected:
  // The upgrade panel (the child dialog holding the note) while it shows.
  HWND Panel() const {
    for (HWND child = ::FindWindowExW(window->handle(), nullptr, nullptr, nullptr); child != nullptr;
         child = ::FindWindowExW(window->handle(), child, nullptr, nullptr)) {
      if (::IsWindowVisible(child) && ::GetDlgItem(child, IDC_UPG_NOTE) != nullptr) return child;
    }
    return nullptr;
  }
};

TEST_P(DemoScreenshotTest, ShowsItsWholeTexts) {
  const DemoPicture& shot = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  PressSearch();
  ASSERT_TRUE(WaitForRows(1));
  ASSERT_TRUE(WaitForSearchEnd());
  WaitForQuietList(kQuietMs);

  const RemoteListView list = List();
  ASSERT_GT(list.RowCount(), 0);
  for (int row = 0; row < list.RowCount(); ++row) {
    for (int column : kWholeTextColumns) {
      const std::wstring text = list.Text(row, column);
      EXPECT_LE(list.StringWidth(text) + kCellTextPadding, list.ColumnWidth(column))
          << "row " << row << " column " << column << " cuts " << text;
    }
  }

  HWND target = (this->*shot.show)();
  ASSERT_NE(target, nullptr);
  Picture picture;
  ASSERT_TRUE(CaptureSettled(target, kPaintTimeoutMs, kSettleMs, picture)) << "the window did not finish painting";
  const std::wstring folder = ScreenshotFolder();
  if (!folder.empty()) {
    EXPECT_TRUE(SavePng(picture, folder + shot.file));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Demo, DemoScreenshotTest,
    ::testing::Values(DemoPicture{"MainWindow", L"demo-main.png", &DemoScreenshotTest::MainWindow},
                      DemoPicture{"UpgradePanel", L"demo-upgrade.png", &DemoScreenshotTest::UpgradePanel}),
    [](const ::testing::TestParamInfo<DemoPicture>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly::e2e
