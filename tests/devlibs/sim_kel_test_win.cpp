// KELNETClient.dll against simulated devices on port 4000
// (networks/devlibs.json): open and refusals, the message callback on live
// and dead handles, the server information, an update with progress to the
// end flag, refused and failed updates, the path bound, and a close during
// an update.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "devlibs/kel_client.h"
#include "tests/devlibs/device_presence_win.h"
#include "tests/devlibs/event_recorder_win.h"
#include "tests/devlibs/package_files_win.h"
#include "tests/devlibs/sim_network.h"

namespace {

using namespace devlibs_test;

constexpr DWORD kUpdateWaitMs = 60000;
constexpr std::uint64_t kPackageBytes = 4 * 1024 * 1024;
// The restart after an update, off the network and back (off_time 1.5 s).
constexpr DWORD kRestartWaitMs = 10000;

// Every handle an open returns is kept in servers_ and closed in TearDown, even when an assertion
// ends the test early; tests that close the handle themselves clear the list.
class KelDeviceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (DevLibHandle server : servers_) KELNET_CloseServer(server);
  }
  std::int32_t Open(const char* address, DevLibHandle& server, const char* password = net::kPassword) {
    // Starting from 77 means a refused open can be seen to reset the handle to 0.
    server = 77;
    const std::int32_t result =
        KELNET_OpenServer("", address, kKelServerPort, net::kUser, password, &server, 0, 0);
    if (server != 0) servers_.push_back(server);
    return result;
  }
  // Opens and registers the message callback, as the program does.
  DevLibHandle Connect(const char* address) {
    DevLibHandle server = 0;
    EXPECT_EQ(Open(address, server), kKelOk) << address;
    EXPECT_EQ(KELNET_RegServerMsgCallback(server, &Recorder::OnKelMessage, &recorder), kKelOk);
    return server;
  }
  // Keeps only the progress records, in the order they were recorded.
  std::vector<KelCallSeen> Progress() {
    std::vector<KelCallSeen> records;
    for (const KelCallSeen& c : recorder.Kel()) {
      if (c.progress) records.push_back(c);
    }
    return records;
  }
  // Keeps only the server messages, in the order they were recorded.
  std::vector<KelCallSeen> Messages() {
    std::vector<KelCallSeen> messages;
    for (const KelCallSeen& c : recorder.Kel()) {
      if (!c.progress) messages.push_back(c);
    }
    return messages;
  }
  // True once any progress record carries the end flag.
  bool Ended() {
    for (const KelCallSeen& c : Progress()) {
      if (c.ended) return true;
    }
    return false;
  }

  Recorder recorder;
  PackageFolder packages;
  std::vector<DevLibHandle> servers_;
};

TEST_F(KelDeviceTest, OpenFillsTheHandleAndTheInformation) {
  DevLibHandle server = 0;
  ASSERT_EQ(Open(net::kKelOk, server), kKelOk);
  EXPECT_NE(server, 0);
  KelServerInfo info{};
  info.nSize = kKelServerInfoSize;
  ASSERT_EQ(KELNET_GetServerInfo(server, &info), kKelOk);
  EXPECT_EQ(info.nSize, kKelServerInfoSize);
  // These values come from the simulated device's configuration and must reach the information
  // record unchanged.
  EXPECT_STREQ(info.szModel, "ABC-4");
  EXPECT_STREQ(info.szFirmware, "V2.1+ABC");
  EXPECT_STREQ(info.szName, "KEL OK");
  EXPECT_STREQ(info.szSerial, "SN001A2B003001");
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x00, 0x30, 0x01};
  EXPECT_EQ(std::memcmp(info.byMac, mac, 6), 0);
  EXPECT_EQ(info.nState, 0);
  EXPECT_EQ(info.nChannels, 4);
  EXPECT_EQ(info.nUpdatePercent, 0);
  EXPECT_EQ(info.nProtocolVersion, 1);
}

TEST_F(KelDeviceTest, RefusedAndUnreachableOpensLeaveNoHandle) {
  struct Case {
    const char* name;
    const char* address;
    const char* password;
    std::int32_t result;
  };
  const Case cases[] = {
      {"wrong password", net::kKelOk, "wrong", kKelErrorLogin},
      {"device refuses every login", net::kKelRefuseLogin, net::kPassword, kKelErrorLogin},
      {"device without KEL", net::kSdkOk, net::kPassword, kKelErrorUnreachable},
      {"no device", net::kNobody, net::kPassword, kKelErrorUnreachable},
  };
  for (const Case& c : cases) {
    DevLibHandle server = 0;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(Open(c.address, server, c.password), c.result) << c.name;
    EXPECT_EQ(server, 0) << c.name;
    // No case may take longer than the open's 10 s bound plus a margin.
    EXPECT_LT(GetTickCount64() - start, 11000u) << c.name;
  }
}

TEST_F(KelDeviceTest, MessageCallbackOnlyForALiveServer) {
  DevLibHandle server = 0;
  ASSERT_EQ(Open(net::kKelDrop, server), kKelOk);
  EXPECT_EQ(KELNET_RegServerMsgCallback(server, &Recorder::OnKelMessage, &recorder), kKelOk);
  // The device resets the connection half a second after the login.
  ASSERT_TRUE(recorder.WaitUntil([&] { return !Messages().empty(); }, 10000));
  const KelCallSeen lost = Messages().back();
  EXPECT_EQ(lost.message, kKelMessageConnectionLost);
  EXPECT_EQ(lost.server, server);
  EXPECT_EQ(lost.user, &recorder);
  // Once the connection is lost, the handle no longer takes a callback but still exists until it
  // is closed.
  EXPECT_EQ(KELNET_RegServerMsgCallback(server, &Recorder::OnKelMessage, &recorder), kKelErrorNoServer);
  KelServerInfo info{};
  info.nSize = kKelServerInfoSize;
  EXPECT_EQ(KELNET_GetServerInfo(server, &info), kKelOk) << "the last information stays readable";
  EXPECT_EQ(info.nState, -1);
  EXPECT_EQ(KELNET_UpdateServer(server, packages.Make("late.bin", 10).c_str(), &Recorder::OnKelProgress, &recorder),
            kKelErrorNoServer);
  EXPECT_EQ(KELNET_CloseServer(server), kKelOk);
  // The handle is already closed, so TearDown must not close it a second time.
  servers_.clear();
  EXPECT_EQ(KELNET_RegServerMsgCallback(server, &Recorder::OnKelMessage, &recorder), kKelErrorNoServer);
}

TEST_F(KelDeviceTest, UpdateReportsProgressToTheEndFlagAndServerMessages) {
  const DevLibHandle server = Connect(net::kKelOk);
  const std::string package = packages.Make("ABC_V2_update.bin", kPackageBytes);
  ASSERT_EQ(KELNET_UpdateServer(server, package.c_str(), &Recorder::OnKelProgress, &recorder), kKelOk);
  // A second update on the same server while the first is running is refused as busy.
  EXPECT_EQ(KELNET_UpdateServer(server, package.c_str(), &Recorder::OnKelProgress, &recorder), kKelErrorBusy);
  ASSERT_TRUE(recorder.WaitUntil([&] { return Ended(); }, kUpdateWaitMs));
  const std::vector<KelCallSeen> progress = Progress();
  std::vector<std::int32_t> percents;
  for (const KelCallSeen& p : progress) percents.push_back(p.percent);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // The percentages start at 0, never go down, and reach 100 only in the final record, which
  // carries the end flag.
  EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 1) << "100 only with the end flag";
  const KelCallSeen& last = progress.back();
  EXPECT_EQ(last.ended, 1);
  EXPECT_EQ(last.percent, 100);
  EXPECT_EQ(last.result, 0);
  EXPECT_EQ(last.server, server);
  EXPECT_EQ(last.user, &recorder);
  EXPECT_NE(last.thread, GetCurrentThreadId());
  // Phase 2 records come from the device's installation after the transfer.
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const KelCallSeen& p) { return p.phase == 2; }))
      << "the device's installation reports";

  // The device restarts after the update.
  ASSERT_TRUE(recorder.WaitUntil(
      [&] {
        const std::vector<KelCallSeen> m = Messages();
        return !m.empty() && m.back().message == kKelMessageConnectionLost;
      },
      10000));
  std::vector<std::int32_t> states;
  bool restarting = false;
  for (const KelCallSeen& m : Messages()) {
    if (m.message == kKelMessageStateChanged) states.push_back(m.param1);
    // Away for its off_time, 1.5 s, in whole seconds.
    restarting |= m.message == kKelMessageRestarting && m.param1 == 2;
    EXPECT_TRUE(m.infoFilled || m.message == kKelMessageConnectionLost)
        << "KELNET_GetServerInfo works inside the message callback";
  }
  // The states must be reported in exactly this order during the update.
  EXPECT_EQ(states, (std::vector<std::int32_t>{1, 2, 0, 3}));
  EXPECT_TRUE(restarting);
  EXPECT_EQ(Messages().back().param1, 1) << "lost because the device restarts";
  // The device must drop off the port and come back within 10 s, which covers its 1.5 s off_time.
  EXPECT_TRUE(LeavesAndComesBack(net::kKelOk, kKelServerPort, kRestartWaitMs));
  // The progress count is the one taken at the end flag, so any later progress record would fail
  // this check.
  EXPECT_EQ(Progress().size(), progress.size()) << "nothing after the end flag";
}

TEST_F(KelDeviceTest, RefusedUpdateReturnsAnErrorAndNoProgress) {
  const DevLibHandle server = Connect(net::kKelRefuseUpdate);
  EXPECT_EQ(KELNET_UpdateServer(server, packages.Make("refused.bin", 1000).c_str(), &Recorder::OnKelProgress,
                                &recorder),
            kKelErrorRefused);
  // Gives any stray progress record time to arrive.
  Sleep(500);
  EXPECT_TRUE(Progress().empty());
}

TEST_F(KelDeviceTest, FailedInstallationEndsWithTheEndFlagAndItsResult) {
  const DevLibHandle server = Connect(net::kKelFail);
  ASSERT_EQ(KELNET_UpdateServer(server, packages.Make("fail.bin", 1024 * 1024).c_str(), &Recorder::OnKelProgress,
                                &recorder),
            kKelOk);
  ASSERT_TRUE(recorder.WaitUntil([&] { return Ended(); }, kUpdateWaitMs));
  const KelCallSeen last = Progress().back();
  EXPECT_EQ(last.result, kKelErrorUpdateFailed);
  // A failed installation still ends with the end flag, but never at 100.
  EXPECT_LT(last.percent, 100);
}

TEST_F(KelDeviceTest, PackagePathsUpTo260CharactersAreTakenLongerOnesRefused) {
  const DevLibHandle server = Connect(net::kKelOk);
  // A path of exactly 260 characters: the folder, then a name filling it up.
  const std::size_t nameLength = 260 - packages.path().size() - 1;
  // The bounds leave room both for the ".bin" suffix and for a name made of several 'p's.
  ASSERT_GT(nameLength, 10u);
  ASSERT_LT(nameLength, 250u);
  const std::string fits = packages.Make(std::string(nameLength - 4, 'p') + ".bin", 1000);
  ASSERT_EQ(fits.size(), 260u);
  // Replacing ".bin" with "x.bin" adds one character, which makes the path 261 characters long.
  const std::string tooLong = fits.substr(0, fits.size() - 4) + "x.bin";
  EXPECT_EQ(KELNET_UpdateServer(server, tooLong.c_str(), &Recorder::OnKelProgress, &recorder), kKelErrorPathTooLong);
  EXPECT_EQ(KELNET_UpdateServer(server, std::string(5000, 'a').c_str(), &Recorder::OnKelProgress, &recorder),
            kKelErrorPathTooLong);
  // This path is short enough but names no file, so it is refused as a package error instead of a
  // path error.
  EXPECT_EQ(KELNET_UpdateServer(server, (packages.path() + "\\missing.bin").c_str(), &Recorder::OnKelProgress,
                                &recorder),
            kKelErrorPackage);
  // None of the refused calls may produce a progress record.
  EXPECT_TRUE(Progress().empty());
  ASSERT_EQ(KELNET_UpdateServer(server, fits.c_str(), &Recorder::OnKelProgress, &recorder), kKelOk);
  EXPECT_TRUE(recorder.WaitUntil([&] { return Ended(); }, kUpdateWaitMs));
}

TEST_F(KelDeviceTest, CloseDuringAnUpdateReturnsPromptlyAndNothingFollows) {
  const DevLibHandle server = Connect(net::kKelSlow);
  ASSERT_EQ(KELNET_UpdateServer(server, packages.Make("slow.bin", kPackageBytes).c_str(), &Recorder::OnKelProgress,
                                &recorder),
            kKelOk);
  // Waits for progress above 0, so the close lands while the package is still being transferred to
  // the slow device.
  ASSERT_TRUE(recorder.WaitUntil([&] { return !Progress().empty() && Progress().back().percent > 0; }, 30000));
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(KELNET_CloseServer(server), kKelOk);
  EXPECT_LT(GetTickCount64() - start, 1000u);
  servers_.clear();
  const std::size_t seen = recorder.Kel().size();
  // Three seconds with no new records shows that no callback came after the close returned.
  Sleep(3000);
  EXPECT_EQ(recorder.Kel().size(), seen) << "no callback after the close returned";
  // After the close the handle is unknown, so a second close reports that there is no server.
  EXPECT_EQ(KELNET_CloseServer(server), kKelErrorNoServer);
}

}  // namespace
