// The device libraries before their protocols exist, called through their
// import libraries: nothing succeeds and nothing is invented. (The ONVIF
// library is real; tests/onvif/ holds its tests.)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "devlibs/device_sdk.h"
#include "devlibs/kel_client.h"

namespace {

// One named call and the result the stub must give. std::function lets an entry capture what it
// needs, such as the login record by reference.
struct StubCall {
  const char* name;
  std::function<std::int32_t()> call;
  std::int32_t expected;
};

// Runs every call and reports each mismatch under its name without stopping at the first.
void ExpectResults(const std::vector<StubCall>& calls) {
  for (const StubCall& c : calls) {
    EXPECT_EQ(c.call(), c.expected) << c.name;
  }
}

// Counts event callbacks; a stub must never make one.
int g_eventCalls = 0;
// Has the event callback's signature. Any call at all raises the global counter checked at the
// end.
void __stdcall CountEvent(std::int32_t, std::int32_t, void*, void*) { ++g_eventCalls; }

DeviceLoginRecord LoginRecord(std::int32_t sdkLogin) {
  DeviceLoginRecord record{};
  lstrcpynA(record.szAddress, "192.0.2.10", sizeof record.szAddress);
  record.nPort = 80;
  record.nSdkLogin = sdkLogin;
  lstrcpynA(record.szUserName, "admin", sizeof record.szUserName);
  lstrcpynA(record.szPassword, "secret", sizeof record.szPassword);
  record.pUserData = &g_eventCalls;
  record.pfnEvent = &CountEvent;
  return record;
}

TEST(DeviceSdkStub, NothingSucceedsAndLoginGivesNoHandle) {
  const DeviceLoginRecord record = LoginRecord(1);
  // Every export, Startup and Cleanup included, must return 0.
  ExpectResults({
      {"QV_NET_Startup", [] { return QV_NET_Startup(); }, 0},
      {"QV_NET_SetWaitTime", [] { return QV_NET_SetWaitTime(5, 0, 10); }, 0},
      {"QV_NET_Login", [&] { return QV_NET_Login(&record); }, 0},
      {"QV_NET_Login(null)", [] { return QV_NET_Login(nullptr); }, 0},
      {"QV_NET_Upgrade", [] { return QV_NET_Upgrade(0, "C:\\fw.package"); }, 0},
      {"QV_NET_Logout", [] { return QV_NET_Logout(0); }, 0},
      {"QV_NET_Cleanup", [] { return QV_NET_Cleanup(); }, 0},
  });
  EXPECT_EQ(g_eventCalls, 0);
}

TEST(KelStub, NoServerOpensAndNothingStarts) {
  // Starts nonzero so the test can see that a failed open writes 0.
  DevLibHandle server = 77;
  EXPECT_NE(KELNET_OpenServer("", "192.0.2.10", kKelServerPort, "admin", "secret", &server, 0, 0), kKelOk);
  EXPECT_EQ(server, 0) << "a failed open must not leave a handle to close";

  KelServerInfo info{};
  info.nSize = kKelServerInfoSize;
  ExpectResults({
      {"KELNET_RegServerMsgCallback", [] { return KELNET_RegServerMsgCallback(0, nullptr, nullptr); }, kKelErrorUnavailable},
      {"KELNET_GetServerInfo", [&] { return KELNET_GetServerInfo(0, &info); }, kKelErrorUnavailable},
      {"KELNET_UpdateServer", [] { return KELNET_UpdateServer(0, "C:\\fw.bin", nullptr, nullptr); }, kKelErrorUnavailable},
      {"KELNET_CloseServer", [] { return KELNET_CloseServer(0); }, kKelErrorUnavailable},
  });
  EXPECT_EQ(info.nSize, kKelServerInfoSize);
}

}  // namespace
