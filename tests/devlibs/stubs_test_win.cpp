// The device libraries before their protocols exist, called through their
// import libraries: nothing succeeds and nothing is invented, and an ONVIF
// search ends with exactly one null call, made on a thread of the library.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "devlibs/device_sdk.h"
#include "devlibs/kel_client.h"
#include "devlibs/onvif_lib.h"

namespace {

struct StubCall {
  const char* name;
  std::function<std::int32_t()> call;
  std::int32_t expected;
};

void ExpectResults(const std::vector<StubCall>& calls) {
  for (const StubCall& c : calls) {
    EXPECT_EQ(c.call(), c.expected) << c.name;
  }
}

// Counts event callbacks; a stub must never make one.
int g_eventCalls = 0;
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

TEST(OnvifStub, NothingSucceedsAndLoginGivesNoHandle) {
  const DeviceLoginRecord record = LoginRecord(0);
  const OnvifDeviceInfo params{};
  ExpectResults({
      {"TM_NET_Startup", [] { return TM_NET_Startup(); }, 0},
      {"TM_NET_SetWaitTime", [] { return TM_NET_SetWaitTime(5, 0, 10); }, 0},
      {"TM_NET_Login", [&] { return TM_NET_Login(&record); }, 0},
      {"TM_NET_SetNetParam", [&] { return TM_NET_SetNetParam(0, &params); }, 0},
      {"TM_NET_Logout", [] { return TM_NET_Logout(0); }, 0},
      {"TM_NET_StopSearchDevice", [] { return TM_NET_StopSearchDevice(0); }, 0},
      {"TM_NET_StartSearchDevice(no callback)", [] { return TM_NET_StartSearchDevice(0, nullptr, nullptr); }, 0},
      {"TM_NET_Cleanup", [] { return TM_NET_Cleanup(); }, 0},
  });
  EXPECT_EQ(g_eventCalls, 0);
}

// What the search callback saw, shared with the library's thread.
struct SearchLog {
  std::mutex lock;
  std::condition_variable changed;
  struct Call {
    OnvifDeviceInfo* device;
    void* user;
    DWORD thread;
  };
  std::vector<Call> calls;
};
SearchLog g_search;

std::int32_t __stdcall RecordSearch(OnvifDeviceInfo* device, void* user) {
  std::lock_guard<std::mutex> guard(g_search.lock);
  g_search.calls.push_back({device, user, GetCurrentThreadId()});
  g_search.changed.notify_all();
  return 0;
}

// Waits (bounded, so a missing call fails instead of hanging) until the
// callback has been called `count` times.
bool WaitForSearchCalls(std::size_t count) {
  std::unique_lock<std::mutex> guard(g_search.lock);
  return g_search.changed.wait_for(guard, std::chrono::seconds(20), [count] { return g_search.calls.size() >= count; });
}

TEST(OnvifStub, EachSearchEndsWithOneNullCallOnALibraryThread) {
  {
    std::lock_guard<std::mutex> guard(g_search.lock);
    g_search.calls.clear();
  }
  int firstUser = 0;
  int secondUser = 0;
  const DevLibHandle first = TM_NET_StartSearchDevice(0, &RecordSearch, &firstUser);
  const DevLibHandle second = TM_NET_StartSearchDevice(1, &RecordSearch, &secondUser);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  ASSERT_TRUE(WaitForSearchCalls(2));

  // Cleanup waits for every pending end-of-search call, so any extra call
  // would have been recorded by now; stopping an ended search adds none.
  TM_NET_StopSearchDevice(first);
  TM_NET_StopSearchDevice(second);
  TM_NET_Cleanup();

  std::lock_guard<std::mutex> guard(g_search.lock);
  ASSERT_EQ(g_search.calls.size(), 2u);
  int seenFirst = 0;
  int seenSecond = 0;
  for (const SearchLog::Call& call : g_search.calls) {
    EXPECT_EQ(call.device, nullptr);
    EXPECT_NE(call.thread, GetCurrentThreadId());
    seenFirst += call.user == &firstUser;
    seenSecond += call.user == &secondUser;
  }
  EXPECT_EQ(seenFirst, 1);
  EXPECT_EQ(seenSecond, 1);
}

TEST(KelStub, NoServerOpensAndNothingStarts) {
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
