// ZIZIDErovir.dll against simulated devices (networks/devlibs.json): logins
// accepted and refused, the keep-alive noticing a device that went quiet or
// dropped, upgrades with progress and confirmation, failures, a connection
// cut mid-stream, and logout and cleanup while an upgrade runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "devlibs/device_sdk.h"
#include "tests/devlibs/device_presence_win.h"
#include "tests/devlibs/event_recorder_win.h"
#include "tests/devlibs/package_files_win.h"
#include "tests/devlibs/sim_network.h"

namespace {

using namespace devlibs_test;

constexpr std::int32_t kDisconnected = static_cast<std::int32_t>(DeviceEvent::Disconnected);
constexpr std::int32_t kProgress = static_cast<std::int32_t>(DeviceEvent::UpgradeProgress);
constexpr std::int32_t kFinished = static_cast<std::int32_t>(DeviceEvent::UpgradeFinished);
constexpr std::int32_t kFailed = static_cast<std::int32_t>(DeviceEvent::UpgradeFailed);
constexpr std::int32_t kAccepted = static_cast<std::int32_t>(DeviceEvent::LoginAccepted);
constexpr std::int32_t kRefused = static_cast<std::int32_t>(DeviceEvent::LoginRefused);

// Caps for the login and upgrade waits. The upgrade cap has to cover the slow devices: a 4 MiB
// package at the 256 KiB/s from sim_network.h is 16 s of transfer alone.
constexpr DWORD kLoginWaitMs = 20000;
constexpr DWORD kUpgradeWaitMs = 60000;
constexpr std::uint64_t kPackageBytes = 4 * 1024 * 1024;
// The restart after an upgrade, off the network and back (off_time 1.5 s).
constexpr DWORD kRestartWaitMs = 10000;

// A fresh Recorder, PackageFolder and handle list for each test, while library Startup and Cleanup
// run once for the suite. Every test therefore shares one library instance, except where the last
// test ends it and starts it again itself.
class SdkDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // If either call returns 0, the whole suite stops here before any test runs against the
    // simulator.
    ASSERT_NE(QV_NET_Startup(), 0);
    ASSERT_NE(QV_NET_SetWaitTime(5, 0, 10), 0);  // what the program passes
  }
  // Runs after the Zz test, which has already restarted the library and logged out its own
  // session.
  static void TearDownTestSuite() { QV_NET_Cleanup(); }
  // Logs out every handle that Login kept. This includes sessions the device already ended and
  // tests stopped early by an ASSERT. The refused-login cases log out their own handles and never
  // add them to this list.
  void TearDown() override {
    for (DevLibHandle handle : handles_) QV_NET_Logout(handle);
  }

  // Fills a login record with the shared user name and sends events to this test's recorder.
  // QV_NET_Login returns before the device answers, as the first test checks, so the outcome comes
  // later as a callback. lstrcpynA cuts each text to its field and always terminates it.
  DevLibHandle Login(const char* address, const char* password = net::kPassword, int port = 80,
                     std::uint8_t loginFlag = 0) {
    DeviceLoginRecord record{};
    lstrcpynA(record.szAddress, address, sizeof record.szAddress);
    record.nPort = port;
    record.nSdkLogin = 1;
    lstrcpynA(record.szUserName, net::kUser, sizeof record.szUserName);
    lstrcpynA(record.szPassword, password, sizeof record.szPassword);
    record.byOption206 = 1;
    record.byLoginFlag = loginFlag;
    // The recorder travels as the user data so OnSdkEvent can find it. The tests check that
    // exactly this pointer comes back in each event.
    record.pUserData = &recorder;
    record.pfnEvent = &Recorder::OnSdkEvent;
    const DevLibHandle handle = QV_NET_Login(&record);
    // Only nonzero handles are kept, so TearDown never logs out handle 0.
    if (handle != 0) handles_.push_back(handle);
    return handle;
  }
  // Logs in and waits until the device accepted.
  DevLibHandle LogIn(const char* address, std::uint8_t loginFlag = 0) {
    const DevLibHandle handle = Login(address, net::kPassword, 80, loginFlag);
    // EXPECT instead of ASSERT, so a failed login still returns, possibly with 0. Callers that
    // depend on the session must ASSERT on the handle themselves.
    EXPECT_NE(handle, 0);
    EXPECT_TRUE(recorder.WaitForSdkCode(kAccepted, kLoginWaitMs)) << address;
    return handle;
  }
  // Percent values of the progress events in arrival order, for example 0, 25, 50, 100.
  std::vector<std::int32_t> Percents() {
    std::vector<std::int32_t> percents;
    for (const SdkEventSeen& e : recorder.Sdk()) {
      if (e.code == kProgress) percents.push_back(e.percent);
    }
    return percents;
  }
  // Codes with the progress events left out.
  std::vector<std::int32_t> Outcomes() {
    std::vector<std::int32_t> codes;
    for (std::int32_t code : recorder.SdkCodes()) {
      if (code != kProgress) codes.push_back(code);
    }
    return codes;
  }
  // Tick of the first event with this code, or 0 if none was recorded. Callers wait for the code
  // first, so the differences they take are meaningful.
  ULONGLONG TickOf(std::int32_t code) {
    for (const SdkEventSeen& e : recorder.Sdk()) {
      if (e.code == code) return e.tick;
    }
    return 0;
  }

  Recorder recorder;
  PackageFolder packages;
  std::vector<DevLibHandle> handles_;
};

// Three checks in one. Login must not block: the call returns within 500 ms. The event must carry
// the handle and user data. The event must arrive on a thread other than the test's.
TEST_F(SdkDeviceTest, AccountOfTheDeviceIsAcceptedFromALibraryThreadWithTheUserData) {
  const ULONGLONG start = GetTickCount64();
  const DevLibHandle handle = Login(net::kSdkOk);
  EXPECT_LT(GetTickCount64() - start, 500u) << "QV_NET_Login returns at once";
  ASSERT_NE(handle, 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kAccepted, kLoginWaitMs));
  // After a successful wait the acceptance is expected to be the only and first recorded event for
  // a healthy device.
  const SdkEventSeen event = recorder.Sdk()[0];
  EXPECT_EQ(event.handle, handle);
  EXPECT_EQ(event.user, &recorder);
  EXPECT_NE(event.thread, GetCurrentThreadId());
  // Three quiet seconds: any spurious event during that time would show up in the exact code list
  // below.
  Sleep(3000);
  EXPECT_EQ(recorder.SdkCodes(), std::vector<std::int32_t>{kAccepted}) << "keep-alives hold the session quietly";
}

TEST_F(SdkDeviceTest, DeviceOnAnotherHttpPort) {
  ASSERT_NE(Login(net::kSdkPort8080, net::kPassword, 8080), 0);
  EXPECT_TRUE(recorder.WaitForSdkCode(kAccepted, kLoginWaitMs));
}

// Each case has its own Recorder and is logged out at once, so an event from one case cannot land
// in another's list. These records leave nSdkLogin and the other options at zero.
TEST_F(SdkDeviceTest, RefusedLogins) {
  struct Case {
    const char* name;
    const char* address;
    const char* password;
  };
  const Case cases[] = {
      {"wrong password", net::kSdkOk, "wrong"},
      {"device refuses every login", net::kSdkRefuseLogin, net::kPassword},
      {"device without SDK sessions", net::kWebOnly, net::kPassword},
      {"no device at the address", net::kNobody, net::kPassword},
  };
  for (const Case& c : cases) {
    Recorder one;
    DeviceLoginRecord record{};
    lstrcpynA(record.szAddress, c.address, sizeof record.szAddress);
    record.nPort = 80;
    lstrcpynA(record.szUserName, net::kUser, sizeof record.szUserName);
    lstrcpynA(record.szPassword, c.password, sizeof record.szPassword);
    record.pUserData = &one;
    record.pfnEvent = &Recorder::OnSdkEvent;
    const DevLibHandle handle = QV_NET_Login(&record);
    ASSERT_NE(handle, 0) << c.name;
    EXPECT_TRUE(one.WaitForSdkCode(kRefused, kLoginWaitMs)) << c.name;
    // The 200 ms pause lets a second event arrive if there is one, so the exact check below proves
    // the refusal is reported only once.
    Sleep(200);
    EXPECT_EQ(one.SdkCodes(), std::vector<std::int32_t>{kRefused}) << c.name;
    EXPECT_EQ(one.Sdk()[0].user, &one) << c.name;
    QV_NET_Logout(handle);
  }
}

// The stalled device stops answering after the login. The loss must be reported between 4 and 8 s
// after the acceptance, measured on the event ticks and not on the test's clock.
TEST_F(SdkDeviceTest, KeepAliveNoticesADeviceThatWentQuietWithinSeconds) {
  const DevLibHandle handle = LogIn(net::kSdkStall);
  ASSERT_NE(handle, 0);
  const ULONGLONG accepted = TickOf(kAccepted);
  ASSERT_TRUE(recorder.WaitForSdkCode(kDisconnected, 20000));
  const ULONGLONG noticed = TickOf(kDisconnected) - accepted;
  // The measured delay is printed so the window can be judged against real runs.
  std::printf("quiet device noticed after %llu ms\n", static_cast<unsigned long long>(noticed));
  EXPECT_GE(noticed, 4000u);
  EXPECT_LE(noticed, 8000u);
  // Two more seconds without a second Disconnected proves the loss is reported once.
  Sleep(2000);
  EXPECT_EQ(recorder.SdkCodes(), (std::vector<std::int32_t>{kAccepted, kDisconnected})) << "reported once";
  // A session the library already lost refuses a new upgrade at once with 0, and no event follows.
  EXPECT_EQ(QV_NET_Upgrade(handle, packages.Make("late.bin", 1000).c_str()), 0) << "no upgrade on a lost session";
}

// A dropped connection must be reported within 5 s. The following second checks that there is no
// duplicate.
TEST_F(SdkDeviceTest, DroppedConnectionIsReportedOnceAtOnce) {
  ASSERT_NE(LogIn(net::kSdkDrop), 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kDisconnected, 5000));
  Sleep(1000);
  EXPECT_EQ(recorder.SdkCodes(), (std::vector<std::int32_t>{kAccepted, kDisconnected}));
}

TEST_F(SdkDeviceTest, UpgradeReportsRisingProgressThenFinishesAndTheDeviceRestarts) {
  const DevLibHandle handle = LogIn(net::kSdkOk);
  const std::string package = packages.Make("firmware.package", kPackageBytes);
  ASSERT_NE(QV_NET_Upgrade(handle, package.c_str()), 0);
  // A second upgrade on the same session is refused while the first one runs.
  EXPECT_EQ(QV_NET_Upgrade(handle, package.c_str()), 0) << "one upgrade at a time";
  ASSERT_TRUE(recorder.WaitForSdkCode(kFinished, kUpgradeWaitMs));
  const std::vector<std::int32_t> percents = Percents();
  // At least two values, the first 0 and the last 100, in non-decreasing order. adjacent_find
  // finds no equal neighbours, so together these mean strictly rising, for example 0, 12, 50, 100.
  ASSERT_GE(percents.size(), 2u);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end()) << "each value once";
  // The device restarts after the upgrade: its connection goes, and the
  // device leaves the network for its off_time and comes back.
  ASSERT_TRUE(recorder.WaitForSdkCode(kDisconnected, 10000));
  // The order matters: the upgrade finishes before the restart's disconnect.
  EXPECT_EQ(Outcomes(), (std::vector<std::int32_t>{kAccepted, kFinished, kDisconnected}));
  // Checks from outside the library that the device stops answering on port 80 and comes back
  // within 10 s.
  EXPECT_TRUE(LeavesAndComesBack(net::kSdkOk, 80, kRestartWaitMs));
}

// Login flag 1 on the device of type 850 makes it report its installation as well as the transfer.
TEST_F(SdkDeviceTest, LoginFlagOneAsksForInstallReports) {
  const DevLibHandle handle = LogIn(net::kSdkReports, 1);
  ASSERT_NE(QV_NET_Upgrade(handle, packages.Make("nvr.package", kPackageBytes).c_str()), 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kFinished, kUpgradeWaitMs));
  const std::vector<std::int32_t> percents = Percents();
  // The transfer fills the first half, the installation the second.
  EXPECT_TRUE(std::find(percents.begin(), percents.end(), 50) != percents.end());
  // At least three values between 51 and 100 show several installation reports, not a single jump
  // to 100.
  EXPECT_GE(std::count_if(percents.begin(), percents.end(), [](std::int32_t p) { return p > 50 && p <= 100; }), 3);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

// The whole package goes over, then the device fails the installation. The session survives, so a
// second upgrade is accepted.
TEST_F(SdkDeviceTest, DeviceThatFailsToInstallGives1282AndKeepsTheSession) {
  const DevLibHandle handle = LogIn(net::kSdkFail);
  const std::string package = packages.Make("bad.package", 1024 * 1024);
  ASSERT_NE(QV_NET_Upgrade(handle, package.c_str()), 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kFailed, kUpgradeWaitMs));
  EXPECT_EQ(Percents().back(), 100) << "the whole package went over before the device failed";
  Sleep(2000);
  EXPECT_EQ(Outcomes(), (std::vector<std::int32_t>{kAccepted, kFailed}));
  EXPECT_NE(QV_NET_Upgrade(handle, package.c_str()), 0) << "the session goes on";
  // Waits for a third outcome of any kind. The second attempt only has to end somehow, not
  // succeed.
  EXPECT_TRUE(recorder.WaitUntil([&] { return Outcomes().size() == 3; }, kUpgradeWaitMs));
}

TEST_F(SdkDeviceTest, DeviceRefusingTheUpgradeGives1282WithoutProgress) {
  const DevLibHandle handle = LogIn(net::kSdkRefuseUpgrade);
  // 1000 bytes are enough because the device refuses before any package data goes out.
  ASSERT_NE(QV_NET_Upgrade(handle, packages.Make("refused.package", 1000).c_str()), 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kFailed, 15000));
  // Not even a 0 percent event: progress starts only after the device accepted.
  EXPECT_TRUE(Percents().empty());
  EXPECT_EQ(Outcomes(), (std::vector<std::int32_t>{kAccepted, kFailed}));
}

// The connection is cut during the transfer. The upgrade failure must come before the disconnect,
// and progress never reaches 100.
TEST_F(SdkDeviceTest, ConnectionCutMidStreamFailsTheUpgradeThenDisconnects) {
  const DevLibHandle handle = LogIn(net::kSdkCut);
  ASSERT_NE(QV_NET_Upgrade(handle, packages.Make("cut.package", kPackageBytes).c_str()), 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kDisconnected, kUpgradeWaitMs));
  Sleep(500);
  EXPECT_EQ(Outcomes(), (std::vector<std::int32_t>{kAccepted, kFailed, kDisconnected}));
  EXPECT_LT(Percents().back(), 100);
}

// The device stops reading mid-transfer but the socket stays open. The 30 s cap has room for the
// keep-alive to notice, and the failure must still precede the disconnect.
TEST_F(SdkDeviceTest, DeviceHangingMidStreamIsNoticedByTheKeepAlive) {
  const DevLibHandle handle = LogIn(net::kSdkStallUpgrade);
  ASSERT_NE(QV_NET_Upgrade(handle, packages.Make("hang.package", kPackageBytes).c_str()), 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kDisconnected, 30000));
  EXPECT_EQ(Outcomes(), (std::vector<std::int32_t>{kAccepted, kFailed, kDisconnected}));
}

// The link goes before the device answered the upgrade request. SdkCodes is compared in full, so
// there must be no failure event and no progress events either.
TEST_F(SdkDeviceTest, ConnectionLostBeforeTheDeviceAnsweredIsOnlyADisconnect) {
  const DevLibHandle handle = LogIn(net::kSdkGoneOnUpgrade);
  ASSERT_NE(QV_NET_Upgrade(handle, packages.Make("gone.package", 1000).c_str()), 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kDisconnected, 15000));
  Sleep(500);
  EXPECT_EQ(recorder.SdkCodes(), (std::vector<std::int32_t>{kAccepted, kDisconnected}));
}

// Each of these is refused by the call itself: a missing file, a folder, a zero-byte file, a null
// path, a path one character longer than MAX_PATH (260), and handle 0.
TEST_F(SdkDeviceTest, UpgradesTheLibraryRefusesAtOnce) {
  const DevLibHandle handle = LogIn(net::kSdkOk);
  EXPECT_EQ(QV_NET_Upgrade(handle, (packages.path() + "\\missing.package").c_str()), 0);
  EXPECT_EQ(QV_NET_Upgrade(handle, packages.path().c_str()), 0) << "a folder";
  EXPECT_EQ(QV_NET_Upgrade(handle, packages.Make("empty.package", 0).c_str()), 0);
  EXPECT_EQ(QV_NET_Upgrade(handle, nullptr), 0);
  EXPECT_EQ(QV_NET_Upgrade(handle, std::string(261, 'a').c_str()), 0);
  EXPECT_EQ(QV_NET_Upgrade(0, packages.Make("x.package", 10).c_str()), 0);
  // Half a second lets any late event arrive before the code list is checked.
  Sleep(500);
  EXPECT_EQ(recorder.SdkCodes(), std::vector<std::int32_t>{kAccepted}) << "a refused upgrade reports nothing";
}

// Waits for progress above 0 so the transfer is really under way. Logout must then return nonzero
// within 1 s, and no event may follow once it has returned.
TEST_F(SdkDeviceTest, LogoutWhileAnUpgradeRunsReturnsPromptlyAndNothingFollows) {
  const DevLibHandle handle = LogIn(net::kSdkSlow);
  ASSERT_NE(QV_NET_Upgrade(handle, packages.Make("slow.package", kPackageBytes).c_str()), 0);
  ASSERT_TRUE(recorder.WaitUntil([&] { return !Percents().empty() && Percents().back() > 0; }, 30000));
  const ULONGLONG start = GetTickCount64();
  EXPECT_NE(QV_NET_Logout(handle), 0);
  EXPECT_LT(GetTickCount64() - start, 1000u);
  // The count is taken right after Logout returned, so any callback still running afterwards would
  // raise it.
  const std::size_t seen = recorder.Sdk().size();
  Sleep(3000);
  EXPECT_EQ(recorder.Sdk().size(), seen) << "no event after the logout returned";
  EXPECT_LT(Percents().back(), 100);
}

// Last: it ends the library for the rest of the suite.
TEST_F(SdkDeviceTest, ZzCleanupWhileAnUpgradeRunsEndsEverything) {
  // Two sessions, one of them upgrading. Cleanup must end both within 2 s, with no events
  // afterwards.
  const DevLibHandle handle = LogIn(net::kSdkSlowToo);
  ASSERT_NE(LogIn(net::kSdkOk), 0);
  ASSERT_NE(QV_NET_Upgrade(handle, packages.Make("slow-too.package", kPackageBytes).c_str()), 0);
  ASSERT_TRUE(recorder.WaitUntil([&] { return !Percents().empty() && Percents().back() > 0; }, 30000));
  const ULONGLONG start = GetTickCount64();
  EXPECT_NE(QV_NET_Cleanup(), 0);
  EXPECT_LT(GetTickCount64() - start, 2000u);
  const std::size_t seen = recorder.Sdk().size();
  Sleep(3000);
  EXPECT_EQ(recorder.Sdk().size(), seen) << "no event after the cleanup returned";
  // Cleanup invalidated these handles. Clearing the list keeps TearDown from logging them out on
  // the restarted library.
  handles_.clear();
  // The library starts again.
  ASSERT_NE(QV_NET_Startup(), 0);
  // A separate recorder and a hand-built record keep this login out of recorder and handles_, so
  // the session is logged out explicitly here.
  Recorder again;
  DeviceLoginRecord record{};
  lstrcpynA(record.szAddress, net::kSdkOk, sizeof record.szAddress);
  record.nPort = 80;
  lstrcpynA(record.szUserName, net::kUser, sizeof record.szUserName);
  lstrcpynA(record.szPassword, net::kPassword, sizeof record.szPassword);
  record.pUserData = &again;
  record.pfnEvent = &Recorder::OnSdkEvent;
  const DevLibHandle next = QV_NET_Login(&record);
  ASSERT_NE(next, 0);
  EXPECT_TRUE(again.WaitForSdkCode(kAccepted, kLoginWaitMs));
  QV_NET_Logout(next);
}

}  // namespace
