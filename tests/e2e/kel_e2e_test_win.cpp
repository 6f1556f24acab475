// The KEL library in the real program against simulated devices
// (networks/kel.json): a fitting package updates the device with rising
// progress and the bar back in its idle look, a package that does not fit
// is refused before any connect, refused credentials and a device without a
// KEL server end the connect wait with "密码错误", refused and failed updates
// say "Upgrade failed!", and the window closes cleanly during the connect
// wait and during an update.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/panel_e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

const wchar_t kCutShort[] = L"\u5BC6\u7801\u9519\u8BEF";
constexpr DWORD kBoxTimeoutMs = 15000;
constexpr DWORD kUpdateTimeoutMs = 30000;
constexpr DWORD kNoMoreBoxesMs = 2000;
// The close waits up to 2 s for a connect worker it no longer needs.
constexpr double kCloseLimitMs = 8000;
constexpr int kIdlePosition = 99;

using Texts = std::vector<std::wstring>;

class KelE2eTest : public PanelE2eTest {
 protected:
  // Selects the device at `ip` and fills in a package named `name`.
  std::wstring Prepare(const std::wstring& ip, const std::wstring& name = L"KB150_V2.1_e2e.bin",
                       std::size_t size = 1000) {
    SelectForUpgrade(ip);
    const std::wstring package = Package(name, size);
    Fill(package);
    return package;
  }
  // Presses Upgrade; the message boxes until none comes for a while.
  Texts PressAndRead() {
    PressUpgrade();
    return BoxesUntilQuiet(kBoxTimeoutMs, kNoMoreBoxesMs);
  }
  void ExpectFailedUpdateEnded() {
    EXPECT_EQ(Bar(), 0);
    EXPECT_EQ(PanelText(IDC_UPG_FILE_PATH), L"");
    EXPECT_EQ(PanelText(IDC_UPG_PASSWORD), L"");
  }
};

TEST_F(KelE2eTest, FittingPackageUpdatesWithRisingProgressAndEndsInTheIdleLook) {
  const std::wstring package = Prepare(L"192.168.1.60", L"KB150_V2.1_e2e.bin", 192 * 1024);
  bool active = false;
  const std::vector<int> seen = UpgradeAndWatch(
      [&] {
        active |= Bar() < kIdlePosition;
        return active && Bar() == kIdlePosition && BarLooksIdle();
      },
      kUpdateTimeoutMs);
  ASSERT_TRUE(active) << "no progress shown";
  EXPECT_EQ(Bar(), kIdlePosition);
  EXPECT_TRUE(BarLooksIdle());
  // From the first report (0) the values only rise, up to the idle 99.
  const std::vector<int> progress(std::find(seen.begin(), seen.end(), 0), seen.end());
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GE(std::count_if(progress.begin(), progress.end(), [](int v) { return v > 0 && v < 90; }), 2)
      << "the transfer";
  EXPECT_EQ(ReadNextBox(kNoMoreBoxesMs), L"(no message box)");
  // A KEL update leaves the fields as they are.
  EXPECT_EQ(PanelText(IDC_UPG_FILE_PATH), package);
  EXPECT_EQ(PanelText(IDC_UPG_PASSWORD), L"admin");
}

TEST_F(KelE2eTest, PackageThatDoesNotFitTheFirmwareIsRefused) {
  Prepare(L"192.168.1.60", L"KB150_V3.0_e2e.bin");
  EXPECT_EQ(PressAndRead(), Texts{L"Upgrade package error!"});
}

// Refused credentials and a device with no KEL server: the connect fails,
// and the wait ends at once with the Chinese message.
TEST_F(KelE2eTest, ConnectThatFailsEndsTheWait) {
  for (const wchar_t* ip : {L"192.168.1.61", L"192.168.1.62"}) {
    const std::wstring package = Prepare(ip);
    const double start = NowMs();
    EXPECT_EQ(PressAndRead(), Texts{kCutShort});
    EXPECT_LT(NowMs() - start, 10000.0) << "ended before the connect limit";
    EXPECT_EQ(PanelText(IDC_UPG_FILE_PATH), package);
  }
}

TEST_F(KelE2eTest, RefusedAndFailedUpdatesSayUpgradeFailed) {
  for (const wchar_t* ip : {L"192.168.1.63", L"192.168.1.64"}) {
    Prepare(ip, L"KB150_V2.1_e2e.bin", 64 * 1024);
    EXPECT_EQ(PressAndRead(), Texts{L"Upgrade failed!"});
    ExpectFailedUpdateEnded();
  }
}

TEST_F(KelE2eTest, ClosingDuringTheConnectWaitEndsTheProgramCleanly) {
  Prepare(L"192.168.1.65");
  PressUpgrade();
  ::Sleep(1000);
  const double closedAt = NowMs();
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit());
  EXPECT_LT(NowMs() - closedAt, kCloseLimitMs);
}

TEST_F(KelE2eTest, ClosingDuringAnUpdateEndsTheProgramCleanly) {
  Prepare(L"192.168.1.66", L"KB150_V2.1_e2e.bin", 1024 * 1024);
  PressUpgrade();
  ASSERT_TRUE(WaitUntil([&] { return Bar() > 0 && Bar() < 90; }, kUpdateTimeoutMs)) << "updating";
  const double closedAt = NowMs();
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit());
  EXPECT_LT(NowMs() - closedAt, kCloseLimitMs);
}

}  // namespace
}  // namespace tessaly::e2e
