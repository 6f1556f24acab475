// The device SDK library in the real program against simulated devices
// (networks/sdk.json): upgrades of type codes 500 to 899 through the panel
// (progress then finished with no message and a new upgrade at once, a
// restarting device that says nothing more, refused login, failures, a
// connection lost before the first upgrade event, a package the library
// refuses) and the two modifies that log in through the library: the
// second chance of a type-300 device whose web check is refused, and a
// device of type 500 to 899 reached on the below-500 path because the list
// was sorted after the click. A modify's session ends quietly when the
// device moves.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/discovery_network.h"
#include "tests/e2e/panel_e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

constexpr DWORD kBoxTimeoutMs = 15000;
constexpr DWORD kUpgradeTimeoutMs = 30000;
constexpr DWORD kNoMoreBoxesMs = 2500;
// A session's keep-alive notices a device gone quiet within 5 to 6 s.
constexpr DWORD kKeepAliveNoticeMs = 9000;
constexpr DWORD kSearchDialogTimeoutMs = 20000;

using Texts = std::vector<std::wstring>;

class SdkE2eTest : public PanelE2eTest {
 protected:
  // Upgrades the device at `ip` with a package of `size` bytes until the
  // panel empties its path field; the bar's values.
  std::vector<int> Upgrade(const std::wstring& ip, std::size_t size) {
    SelectForUpgrade(ip);
    Fill(Package(L"firmware.bin", size));
    return UpgradeAndWatch([&] { return PanelText(IDC_UPG_FILE_PATH).empty(); }, kUpgradeTimeoutMs);
  }
  void ExpectFieldsEmptied() {
    EXPECT_EQ(PanelText(IDC_UPG_FILE_PATH), L"");
    EXPECT_EQ(PanelText(IDC_UPG_PASSWORD), L"");
  }
  // A successful upgrade: the bar rose to 100 and stays there, the fields
  // are empty, and no message comes.
  void ExpectFinished(const std::vector<int>& seen) {
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ExpectFieldsEmptied();
    EXPECT_EQ(ReadNextBox(kNoMoreBoxesMs), L"(no message box)");
    EXPECT_EQ(Bar(), 100);
  }
  void Search() {
    PressSearch();
    ASSERT_TRUE(WaitForRows(1));
    WaitForQuietList(1000);
    ASSERT_TRUE(WaitUntil([&] { return window->WaitDialog() == nullptr; }, kSearchDialogTimeoutMs));
  }
  // Types the account and the new address 192.168.1.`last` into the
  // Modify tab's fields.
  void PrepareModify(BYTE last) {
    window->Command(IDC_TAB_MODIFY);
    window->SetText(IDC_PASSWORD, L"admin");
    SetAddress(IDC_IP, 192, 168, 1, last);
  }
  // Clicks the IP heading until the row `row` lists `ip`; false when two
  // clicks do not.
  bool SortSoThat(int row, const std::wstring& ip) {
    for (int click = 0; click < 2; ++click) {
      ClickHeading(kIp);
      if (List().Text(row, kIp) == ip) return true;
    }
    return false;
  }
};

TEST_F(SdkE2eTest, ProgressThenFinishedWithoutAMessageAndANewUpgradeAtOnce) {
  // Type 850 asks for installation reports: the transfer fills the bar to
  // 50, the installation to 100; the device takes 128 KiB a second.
  std::vector<int> seen = Upgrade(L"192.168.1.40", 256 * 1024);
  ASSERT_NO_FATAL_FAILURE(ExpectFinished(seen));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int v) { return v > 0 && v < 50; })) << "transfer";
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int v) { return v > 50 && v < 100; })) << "installation";
  seen = Upgrade(L"192.168.1.40", 64 * 1024);
  ASSERT_NO_FATAL_FAILURE(ExpectFinished(seen));
}

TEST_F(SdkE2eTest, RestartingDeviceAfterItsUpgradeSaysNothingMore) {
  ASSERT_NO_FATAL_FAILURE(ExpectFinished(Upgrade(L"192.168.1.41", 512 * 1024)));
  // The device restarts 200 ms after its confirmation and drops the
  // connection: that loss is no news.
  EXPECT_EQ(ReadNextBox(kNoMoreBoxesMs), L"(no message box)");
}

TEST_F(SdkE2eTest, RefusedLoginSaysPasswordErrorAndEmptiesThePassword) {
  SelectForUpgrade(L"192.168.1.50");
  const std::wstring package = Package(L"firmware.bin", 1000);
  Fill(package);
  PressUpgrade();
  EXPECT_EQ(ReadNextBox(kBoxTimeoutMs), L"Password error!");
  EXPECT_EQ(PanelText(IDC_UPG_PASSWORD), L"");
  EXPECT_EQ(PanelText(IDC_UPG_FILE_PATH), package);
}

TEST_F(SdkE2eTest, ConnectionLostBeforeTheFirstUpgradeEventSaysConnectFail) {
  SelectForUpgrade(L"192.168.1.51");
  Fill(Package(L"firmware.bin", 1000));
  PressUpgrade();
  EXPECT_EQ(BoxesUntilQuiet(kBoxTimeoutMs, kNoMoreBoxesMs), Texts{L"Connect fail!"});
  ExpectFieldsEmptied();
}

// A device that fails the upgrade, a connection cut after the first upgrade
// event (its loss adds nothing), and a package the library refuses at once
// (empty): each says "Upgrade fail!" once and ends the upgrade.
TEST_F(SdkE2eTest, FailedUpgradesSayUpgradeFailOnce) {
  struct Case {
    const wchar_t* ip;
    std::size_t size;
  } cases[] = {{L"192.168.1.53", 256 * 1024}, {L"192.168.1.52", 4 * 1024 * 1024}, {L"192.168.1.53", 0}};
  for (const Case& c : cases) {
    SelectForUpgrade(c.ip);
    Fill(Package(L"firmware.bin", c.size));
    PressUpgrade();
    EXPECT_EQ(BoxesUntilQuiet(kBoxTimeoutMs, kNoMoreBoxesMs), Texts{L"Upgrade fail!"}) << c.size;
    ExpectFieldsEmptied();
    EXPECT_EQ(Bar(), 0);
  }
}

// Type 300, web check refused, the library login accepted: "Password
// error!" at once, then the login's continuation moves the device with
// "Modify Success"; the session the modify left behind ends quietly once
// the device has moved.
TEST_F(SdkE2eTest, WebRefusedTypeGetsItsSecondChanceThroughTheLibrary) {
  ASSERT_NO_FATAL_FAILURE(Select(L"192.168.1.30"));
  PrepareModify(31);
  window->Command(IDC_MODIFY_IP);
  Texts boxes = BoxesUntilQuiet(kBoxTimeoutMs, kKeepAliveNoticeMs);
  std::sort(boxes.begin(), boxes.end());
  EXPECT_EQ(boxes, (Texts{L"Modify Success", L"Password error!"}));
  ASSERT_NO_FATAL_FAILURE(Search());
  EXPECT_GE(RowWhere(kIp, L"192.168.1.31"), 0);
  EXPECT_LT(RowWhere(kIp, L"192.168.1.30"), 0);
}

// The type saved at the click (650) takes the library login on the
// below-500 path that the selected row's type (300, after sorting) picks.
TEST_F(SdkE2eTest, SortedListSendsATypeFrom500To899ThroughTheLibraryLogin) {
  window->Command(IDC_TAB_MODIFY);
  ASSERT_TRUE(SortSoThat(0, L"192.168.1.20"));
  ASSERT_NO_FATAL_FAILURE(Select(L"192.168.1.20"));
  ASSERT_TRUE(SortSoThat(0, L"192.168.1.99"));
  ASSERT_EQ(List().Text(0, kType), L"300");
  PrepareModify(21);
  window->Command(IDC_MODIFY_IP);
  EXPECT_EQ(BoxesUntilQuiet(kBoxTimeoutMs, kKeepAliveNoticeMs), Texts{L"Modify Success"});
  ASSERT_NO_FATAL_FAILURE(Search());
  const int row = RowWhere(kIp, L"192.168.1.21");
  ASSERT_GE(row, 0);
  EXPECT_EQ(List().Text(row, kType), L"650");
}

}  // namespace
}  // namespace tessaly::e2e
