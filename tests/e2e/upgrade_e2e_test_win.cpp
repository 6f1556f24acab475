// Firmware upgrades end to end: the real program under Wine upgrades
// simulated devices (networks/upgrade.json) through its upgrade panel, with
// every wait at the program's own length. Each transport to its end (the bar
// rising to 100, the fields emptied, the flags down so the Modify tab opens
// and a second upgrade starts), the failures a device provokes, the checks
// of the panel, its Browse dialog, and closing the window in the middle of
// an upload.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/discovery_network.h"
#include "tests/e2e/panel_e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

constexpr DWORD kFieldTimeoutMs = kPanelFieldTimeoutMs;
constexpr DWORD kBoxTimeoutMs = 5000;
// The longest upgrade here: the 5 s grace, a few pings, the last second.
constexpr DWORD kUpgradeTimeoutMs = 40000;

// The simulator's record lines of the device at `ip`.
std::vector<std::string> RecordOf(const std::string& ip) {
  std::vector<std::string> lines;
  const char* unixPath = std::getenv("TESSALY_SIM_RECORD");
  if (unixPath == nullptr) return lines;
  std::string path = std::string("Z:") + unixPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"ip\": \"" + ip + "\"") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class UpgradeE2eTest : public PanelE2eTest {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("TESSALY_SIM_RECORD"), nullptr) << "run through run-e2e.sh";
    PanelE2eTest::SetUp();
  }
  // Presses Upgrade and follows the bar until the panel has emptied its
  // path field (the end of the upgrade); the bar's values in order.
  std::vector<int> UpgradeAndWatch(DWORD timeoutMs = kUpgradeTimeoutMs) const {
    return PanelE2eTest::UpgradeAndWatch([&] { return PanelText(IDC_UPG_FILE_PATH).empty(); }, timeoutMs);
  }
  // Upgrades the device at `ip` with a package of `size` bytes and checks
  // the panel at the end of a successful upgrade; the bar's values.
  std::vector<int> UpgradeSucceeds(const std::wstring& ip, std::size_t size) {
    Select(ip);
    window->Command(IDC_TAB_UPGRADE);
    Fill(Package(L"package.bin", size));
    const std::vector<int> seen = UpgradeAndWatch();
    EXPECT_EQ(PanelText(IDC_UPG_FILE_PATH), L"") << ip;
    EXPECT_EQ(PanelText(IDC_UPG_PASSWORD), L"") << ip;
    EXPECT_EQ(Bar(), 100) << ip << ": the bar stays at 100";
    EXPECT_EQ(ReadNextBox(500), L"(no message box)") << ip;
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << ip;
    return seen;
  }
  // The Modify tab opens (no upgrade is requested any more).
  void ModifyTabOpens() {
    window->Command(IDC_TAB_MODIFY);
    EXPECT_EQ(ReadNextBox(1000), L"(no message box)");
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(panel); }, kFieldTimeoutMs));
    window->Command(IDC_TAB_UPGRADE);
  }
};

TEST_F(UpgradeE2eTest, PlainStreamUpgradesTheDeviceAndASecondUpgradeFollowsRightAfter) {
  const std::vector<int> seen = UpgradeSucceeds(L"192.168.1.10", 1000);
  EXPECT_EQ(seen.back(), 100);
  std::vector<std::string> record = RecordOf("192.168.1.10");
  ASSERT_EQ(record.size(), 1u);
  EXPECT_NE(record[0].find("\"command\": \"CMD:UPGRADE MCTP/1.0 CS\\n@1000@\\nEND\\n\""), std::string::npos)
      << record[0];
  EXPECT_NE(record[0].find("\"length_field\": null"), std::string::npos) << record[0];
  ASSERT_NO_FATAL_FAILURE(ModifyTabOpens());

  UpgradeSucceeds(L"192.168.1.10", 300000);
  record = RecordOf("192.168.1.10");
  ASSERT_EQ(record.size(), 2u);
  EXPECT_NE(record[1].find("\"received\": 300000,"), std::string::npos) << record[1];
}

TEST_F(UpgradeE2eTest, EachTransportFollowsItsDeviceToTheEnd) {
  struct Case {
    const wchar_t* ip;
    const char* lengthField;
    int between;                                        // a value the bar shows between the upload's 50 and the end
  } cases[] = {{L"192.168.1.11", "null", 52},           // drop-off wait: +2 a pass
               {L"192.168.1.12", "\"e8030000\"", -1},   // installation progress
               {L"192.168.1.13", "\"e8030000\"", 53}};  // bounded wait while it answers: +3 a pass
  for (const Case& c : cases) {
    const std::vector<int> seen = UpgradeSucceeds(c.ip, 1000);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    if (c.between > 0) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), c.between), seen.end()) << Narrow(c.ip);
    } else {
      EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](int v) { return v > 50 && v < 100; }), 1) << Narrow(c.ip);
    }
    const std::vector<std::string> record = RecordOf(Narrow(c.ip));
    ASSERT_EQ(record.size(), 1u) << Narrow(c.ip);
    EXPECT_NE(record[0].find(std::string("\"length_field\": ") + c.lengthField), std::string::npos) << record[0];
    ASSERT_NO_FATAL_FAILURE(ModifyTabOpens());
  }
}

TEST_F(UpgradeE2eTest, FailuresShowUploadFileFailedAndEmptyThePanel) {
  struct Case {
    const wchar_t* ip;
    std::size_t size;
  } cases[] = {{L"192.168.1.20", 0},                // empty package: nothing is sent
               {L"192.168.1.14", 4 * 1024 * 1024},  // connection cut mid-stream
               {L"192.168.1.15", 1000},             // final reply without "@"
               {L"192.168.1.16", 1000}};            // final reply "@7@"
  for (const Case& c : cases) {
    Select(c.ip);
    window->Command(IDC_TAB_UPGRADE);
    Fill(Package(L"failing.bin", c.size));
    PressUpgrade();
    EXPECT_EQ(ReadNextBox(20000), L"Upload file failed!") << Narrow(c.ip);
    EXPECT_TRUE(WaitUntil([&] { return PanelText(IDC_UPG_FILE_PATH).empty() && Bar() == 0; }, kFieldTimeoutMs))
        << Narrow(c.ip);
    EXPECT_EQ(PanelText(IDC_UPG_PASSWORD), L"");
    ASSERT_NO_FATAL_FAILURE(ModifyTabOpens());
  }
  EXPECT_TRUE(RecordOf("192.168.1.20").empty()) << "an empty package never reaches the device";
  EXPECT_EQ(RecordOf("192.168.1.14").size(), 1u);
}

TEST_F(UpgradeE2eTest, PanelChecksAndSwallowedKeys) {
  const std::wstring package = Package(L"checks.bin", 100);
  // No row clicked yet: no device.
  Fill(package);
  PressUpgrade();
  EXPECT_EQ(ReadNextBox(kBoxTimeoutMs), L"Please choose the device!");

  Select(L"192.168.1.18");
  window->Command(IDC_TAB_UPGRADE);
  Fill(package);
  PressUpgrade();
  EXPECT_EQ(ReadNextBox(kBoxTimeoutMs), L"Onvif Device does not support to upgrade!!");
  EXPECT_TRUE(WaitUntil([&] { return PanelText(IDC_UPG_FILE_PATH).empty(); }, kFieldTimeoutMs));

  Select(L"192.168.1.19");
  window->Command(IDC_TAB_UPGRADE);
  Fill(package, L"admin");
  PressUpgrade();
  EXPECT_EQ(ReadNextBox(kBoxTimeoutMs), L"Password error!");
  EXPECT_EQ(PanelText(IDC_UPG_FILE_PATH), package);
  EXPECT_EQ(PanelText(IDC_UPG_PASSWORD), L"");

  // Space, Enter and Escape in the panel's fields do nothing: no space is
  // typed, no search starts, the panel stays.
  const HWND password = PanelControl(IDC_UPG_PASSWORD);
  for (WPARAM key : {WPARAM{VK_SPACE}, WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
    ::PostMessageW(password, WM_KEYDOWN, key, 1);
    ::PostMessageW(password, WM_KEYUP, key, 0xC0000001);
  }
  ::Sleep(500);
  EXPECT_EQ(PanelText(IDC_UPG_PASSWORD), L"");
  EXPECT_EQ(window->WaitDialog(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(panel));
  EXPECT_TRUE(::IsWindowVisible(window->handle()));
}

TEST_F(UpgradeE2eTest, BrowseOffersThePackageTypesAndFillsThePath) {
  const std::wstring package = Package(L"browsed.package", 10);
  ::SendMessageW(PanelControl(IDC_UPG_PASSWORD), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed"));
  ::PostMessageW(panel, WM_COMMAND, MAKEWPARAM(IDC_UPG_BROWSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(PanelControl(IDC_UPG_BROWSE)));
  HWND open = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (HWND dialog : DialogWindowsOf(process->pid())) {
          if (dialog != window->handle() && ::IsWindowVisible(dialog)) open = dialog;
        }
        return open != nullptr;
      },
      kFieldTimeoutMs));
  constexpr int kFileTypes = 0x470;  // the open dialog's file type combo box
  constexpr int kFileName = 0x47C;   // and its file name field
  const HWND types = ::GetDlgItem(open, kFileTypes);
  // Wine carries the text of CB_GETLBTEXT across processes, as it does
  // WM_GETTEXT's.
  std::vector<std::wstring> names;
  const int count = static_cast<int>(::SendMessageW(types, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const LRESULT length = ::SendMessageW(types, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0 || length > 500) continue;
    std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name.data()));
    name.resize(static_cast<std::size_t>(length));
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"\u6240\u6709\u6587\u4EF6 (*.*)", L"\u56FE\u7247 (*.gif;*.jpg)",
                                              L"HTML (*.HTM;*.HTML)", L"PACKAGE (*.package)", L"FLS (*.FLS)"}));
  ::SendMessageW(::GetDlgItem(open, kFileName), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(package.c_str()));
  ::PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(WaitUntil([&] { return PanelText(IDC_UPG_FILE_PATH) == package; }, kFieldTimeoutMs));
  EXPECT_EQ(PanelText(IDC_UPG_PASSWORD), L"typed") << "what was typed stays";
}

TEST_F(UpgradeE2eTest, ClosingTheWindowDuringAnUploadEndsTheProgramCleanly) {
  Select(L"192.168.1.17");
  window->Command(IDC_TAB_UPGRADE);
  Fill(Package(L"large.bin", 1024 * 1024));
  PressUpgrade();
  ASSERT_TRUE(WaitUntil([&] { return Bar() >= 2 && Bar() < 50; }, 20000)) << "uploading";
  const double closedAt = NowMs();
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit());
  EXPECT_LT(NowMs() - closedAt, 8000.0);
  // The device saw the stream end early.
  ASSERT_TRUE(WaitUntil([&] { return !RecordOf("192.168.1.17").empty(); }, kFieldTimeoutMs));
  EXPECT_NE(RecordOf("192.168.1.17")[0].find("\"end\": \"closed early\""), std::string::npos);
}

}  // namespace
}  // namespace tessaly::e2e
