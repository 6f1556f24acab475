// The upgrade suites' fixture: the panel driven from outside.
#include "tests/e2e/panel_e2e_fixture_win.h"

#include <commctrl.h>

#include "tests/e2e/discovery_network.h"
#include "tests/e2e/driver/screenshot_win.h"

namespace tessaly::e2e {

namespace {

constexpr DWORD kProgressPollMs = 20;
// The idle look paints from 0xFFFFFF to 0xF0F0F0; the active look's colours
// run from green to blue.
constexpr int kPaleChannel = 0xE0;

}  // namespace

std::wstring WritePackage(const Workspace& workspace, const std::wstring& name, std::size_t size) {
  const std::wstring path = workspace.FilePath(name);
  // CREATE_ALWAYS replaces any file of the same name, so tests may write "firmware.bin" again with
  // another size.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  std::string bytes(size, '\0');
  // Byte i is (i * 17 + 1) mod 256, so the content is never all zero: byte 0 is 1, byte 1 is 18,
  // and byte 15 wraps from 256 to 0.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 17 + 1);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  return path;
}

void FillPanel(HWND panel, const std::wstring& path, const std::wstring& password) {
  ::SendDlgItemMessageW(panel, IDC_UPG_FILE_PATH, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  ::SendDlgItemMessageW(panel, IDC_UPG_PASSWORD, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password.c_str()));
}

// Posted, not sent, so this returns before the panel handles the click; callers then poll the
// panel or read the message boxes the click may bring.
void PressPanelUpgrade(HWND panel) {
  ::PostMessageW(panel, WM_COMMAND, MAKEWPARAM(IDC_UPG_UPGRADE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(panel, IDC_UPG_UPGRADE)));
}

// The list must hold a row and the search wait be cancelled before the Upgrade tab is commanded;
// the panel is then the main window's first child of the dialog class "#32770", and it must also
// be visible.
void PanelE2eTest::SetUp() {
  E2eTest::SetUp();
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  PressSearch();
  ASSERT_TRUE(WaitForRows(1));
  ASSERT_NO_FATAL_FAILURE(CancelSearchWait());
  WaitForQuietList(500);
  window->Command(IDC_TAB_UPGRADE);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return (panel = ::FindWindowExW(window->handle(), nullptr, L"#32770", nullptr)) != nullptr &&
               ::IsWindowVisible(panel);
      },
      kPanelFieldTimeoutMs));
}

std::wstring PanelE2eTest::Package(const std::wstring& name, std::size_t size) const {
  return WritePackage(workspace, name, size);
}

void PanelE2eTest::Select(const std::wstring& ip) {
  const int row = RowWhere(kIp, ip);
  ASSERT_GE(row, 0) << "no row for " << ip;
  ASSERT_NO_FATAL_FAILURE(ClickRow(row));
  // The detail fields change only once the program has handled the click, so the wait ends when
  // the IP field reads `ip`.
  ASSERT_TRUE(WaitUntil([&] { return window->Address(IDC_IP) == ip; }, kPanelFieldTimeoutMs));
}

void PanelE2eTest::SelectForUpgrade(const std::wstring& ip) {
  ASSERT_NO_FATAL_FAILURE(Select(ip));
  window->Command(IDC_TAB_UPGRADE);
}

std::wstring PanelE2eTest::PanelText(UINT id) const { return WindowTextOf(PanelControl(id)); }

void PanelE2eTest::Fill(const std::wstring& path, const std::wstring& password) const {
  FillPanel(panel, path, password);
}

void PanelE2eTest::PressUpgrade() const { PressPanelUpgrade(panel); }

int PanelE2eTest::Bar() const {
  return static_cast<int>(::SendMessageW(PanelControl(IDC_UPG_PROGRESS), PBM_GETPOS, 0, 0));
}

bool PanelE2eTest::BarLooksIdle() const {
  const Picture bar = CaptureWindow(PanelControl(IDC_UPG_PROGRESS));
  // A capture under 4 pixels wide or high counts as not idle.
  if (bar.width < 4 || bar.height < 4) return false;
  // Samples every fourth pixel of the middle row, two pixels in from each end (width 20 gives x =
  // 2, 6, 10, 14); each channel must be at least 0xE0.
  for (int x = 2; x < bar.width - 2; x += 4) {
    const COLORREF colour = bar.At(x, bar.height / 2);
    if (GetRValue(colour) < kPaleChannel || GetGValue(colour) < kPaleChannel || GetBValue(colour) < kPaleChannel)
      return false;
  }
  return true;
}

std::vector<int> PanelE2eTest::UpgradeAndWatch(const std::function<bool()>& ended, DWORD timeoutMs) const {
  std::vector<int> seen;
  PressUpgrade();
  // The result of WaitUntil is not used, so on a timeout the values seen so far are still
  // returned.
  WaitUntil(
      [&] {
        // The end is looked at before the bar, so the last value seen is
        // the one the panel holds once the upgrade has ended.
        const bool done = ended();
        const int bar = Bar();
        // Only changes are kept: polls reading 0, 0, 30, 30, 100 give 0, 30, 100.
        if (seen.empty() || seen.back() != bar) seen.push_back(bar);
        return done;
      },
      timeoutMs, kProgressPollMs);
  return seen;
}

std::vector<std::wstring> PanelE2eTest::BoxesUntilQuiet(DWORD firstTimeoutMs, DWORD quietMs) const {
  std::vector<std::wstring> texts;
  // The first read waits firstTimeoutMs and every later one only quietMs; the first wait that ends
  // with no box ends the loop.
  for (DWORD wait = firstTimeoutMs;; wait = quietMs) {
    const std::wstring text = ReadNextBox(wait);
    if (text == L"(no message box)") return texts;
    texts.push_back(text);
  }
}

}  // namespace tessaly::e2e
