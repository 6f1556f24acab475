// Pictures of the real program on the demo network (sim/networks/default.json,
// the network tools/run-tessaly shows) for docs/screenshots: the main window
// with the devices a New-mode search lists, the upgrade panel, and the
// program's one Chinese message box ("密码错误": the KEL device Archive
// Bullet refuses the login, so the KEL connect wait is cut short). Each
// picture is one case: the steps that bring the program there after the
// search, and the window to take, the main window or one of the program's
// message boxes. With TESSALY_E2E_SCREENSHOTS set to a folder the pictures
// are saved there. Every listed address and MAC shows whole in its column.
#include "tests/e2e/discovery_network.h"
#include "tests/e2e/driver/screenshot_win.h"
#include "tests/e2e/e2e_fixture_win.h"
#include "tests/e2e/panel_e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

constexpr DWORD kPaintTimeoutMs = 10000;
constexpr DWORD kSettleMs = 300;
constexpr DWORD kQuietMs = 500;
constexpr DWORD kPanelTimeoutMs = 5000;
constexpr DWORD kBoxTimeoutMs = 15000;
// Archive Bullet: a KEL device that refuses every login.
const wchar_t kRefusingKelDevice[] = L"10.0.0.25";
const wchar_t kCutShortMessage[] = L"\u5BC6\u7801\u9519\u8BEF";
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

  HWND KelMessageBox() {
    const int row = RowWhere(kIp, kRefusingKelDevice);
    EXPECT_GE(row, 0) << "the demo network lists no refusing KEL device";
    if (row < 0) return nullptr;
    ClickRow(row);
    window->Command(IDC_TAB_UPGRADE);
    HWND panel = nullptr;
    if (!WaitUntil([&] { return (panel = Panel()) != nullptr; }, kPanelTimeoutMs)) return nullptr;
    FillPanel(panel, WritePackage(workspace, L"firmware.bin", 1000), L"admin");
    PressPanelUpgrade(panel);
    const HWND box = window->WaitForMessageBox(kBoxTimeoutMs);
    EXPECT_NE(box, nullptr) << "no message box";
    if (box != nullptr) {
      EXPECT_EQ(TessalyWindow::MessageBoxText(box), kCutShortMessage);
    }
    return box;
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
  if (target != window->handle()) TessalyWindow::DismissMessageBox(target);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, DemoScreenshotTest,
    ::testing::Values(DemoPicture{"MainWindow", L"demo-main.png", &DemoScreenshotTest::MainWindow},
                      DemoPicture{"UpgradePanel", L"demo-upgrade.png", &DemoScreenshotTest::UpgradePanel},
                      DemoPicture{"KelMessage", L"demo-kel-message.png", &DemoScreenshotTest::KelMessageBox}),
    [](const ::testing::TestParamInfo<DemoPicture>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly::e2e
