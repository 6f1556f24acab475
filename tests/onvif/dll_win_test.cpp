// VUDozodUvezaz.dll through its exports: start-up and wait times, a search
// that ends with one null call and stops at once, login accepted and
// refused with the user data handed back unchanged, network settings
// applied in order, logout silencing a pending login, and a Cleanup after
// which no library thread runs.
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "devlibs/onvif_lib.h"
#include "tests/onvif/loopback_device_win.h"

namespace {

using tessaly::onvif::testing::FakeOnvifDevice;
using tessaly::onvif::testing::LoopbackSoapServer;
using tessaly::onvif::testing::Silence;

// Winsock is started before the library and stopped after it. The whole process shares one library
// instance, which Cleanup ends after all tests.
class LibraryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    ASSERT_NE(TM_NET_Startup(), 0);
    ASSERT_NE(TM_NET_SetWaitTime(5, 0, 10), 0);
  }
  void TearDown() override {
    TM_NET_Cleanup();
    WSACleanup();
  }
};
// Registering at static initialisation runs SetUp before the first test; googletest takes
// ownership of the environment.
const auto* const kLibrary = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Events arrive on library threads, so every field is read and written only under lock.
struct Events {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::int32_t> codes;
  std::vector<void*> users;
  std::vector<DWORD> threads;

  // Returns false if fewer than count events arrive within ms milliseconds; the predicate guards
  // against spurious wake-ups.
  bool WaitFor(std::size_t count, int ms) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return codes.size() >= count; });
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return codes.size();
  }
};

// user is a pointer to an Events*, so it is dereferenced twice. The pointer is recorded exactly as
// received so tests can compare it with what they passed in.
void __stdcall OnEvent(std::int32_t, std::int32_t code, void*, void* user) {
  Events& events = **static_cast<Events**>(user);
  std::lock_guard<std::mutex> guard(events.lock);
  events.codes.push_back(code);
  events.users.push_back(user);
  events.threads.push_back(GetCurrentThreadId());
  events.changed.notify_all();
}

// The user data is a pointer to a pointer to Events, so "unchanged" is
// checked against an address the library has no reason to produce itself.
struct LoginRig {
  Events events;
  Events* self = &events;
  // Zero-initialised, so every field the rig does not set is zero.
  DeviceLoginRecord record{};

  LoginRig(int port, const char* password) {
    // lstrcpynA copies at most the buffer size and always writes a terminating NUL.
    lstrcpynA(record.szAddress, "127.0.0.1", sizeof record.szAddress);
    record.nPort = port;
    lstrcpynA(record.szUserName, "admin", sizeof record.szUserName);
    lstrcpynA(record.szPassword, password, sizeof record.szPassword);
    // The user data is the address of self inside this rig.
    record.pUserData = &self;
    record.pfnEvent = &OnEvent;
  }
};

TEST(OnvifLibrary, LoginAcceptedAndRefusedWithUserDataUnchanged) {
  struct Case {
    const char* name;
    const char* password;
    bool httpDigest;
    bool reachable;
    std::int32_t code;
  };
  const Case cases[] = {
      {"right password", "secret", false, true, 1536},
      {"wrong password", "wrong", false, true, 1537},
      {"HTTP Digest, right password", "secret", true, true, 1536},
      {"HTTP Digest, wrong password", "wrong", true, true, 1537},
      {"nobody listening", "secret", false, false, 1537},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOnvifDevice device;
    device.httpDigest = c.httpDigest;
    LoopbackSoapServer server(device);
    // When the case is unreachable, port 9 is used instead of the server's port.
    LoginRig rig(c.reachable ? server.port() : 9, c.password);
    const DevLibHandle login = TM_NET_Login(&rig.record);
    ASSERT_NE(login, 0);
    ASSERT_TRUE(rig.events.WaitFor(1, 20000));
    // Waits a little longer after the first event, so a second event would arrive before the count
    // is checked.
    Sleep(100);
    std::lock_guard<std::mutex> guard(rig.events.lock);
    ASSERT_EQ(rig.events.codes.size(), 1u) << "one event per login";
    EXPECT_EQ(rig.events.codes[0], c.code);
    EXPECT_EQ(rig.events.users[0], &rig.self);
    // The event must come from a library thread, not from the thread that called Login.
    EXPECT_NE(rig.events.threads[0], GetCurrentThreadId());
    EXPECT_NE(TM_NET_Logout(login), 0);
  }
}

TEST(OnvifLibrary, LoginWithoutAddressStartsNothing) {
  LoginRig rig(80, "secret");
  // With the address emptied, and with a null record below, Login must return a zero handle, and
  // no event may follow within 200 ms.
  rig.record.szAddress[0] = '\0';
  EXPECT_EQ(TM_NET_Login(&rig.record), 0);
  EXPECT_EQ(TM_NET_Login(nullptr), 0);
  Sleep(200);
  EXPECT_EQ(rig.events.Count(), 0u);
}

TEST(OnvifLibrary, SetNetParamAppliesTheRecordInOrder) {
  FakeOnvifDevice device;
  LoopbackSoapServer server(device);
  // The server's port is made the device's own, so sending it back is no port change.
  device.state.httpPort = server.port();
  LoginRig rig(server.port(), "secret");
  const DevLibHandle login = TM_NET_Login(&rig.record);
  ASSERT_TRUE(rig.events.WaitFor(1, 20000));
  ASSERT_EQ(rig.events.codes[0], 1536);

  OnvifDeviceInfo params{};
  lstrcpynA(params.szMac, "00:1A:2B:3C:4D:5E", sizeof params.szMac);
  lstrcpynA(params.szIp, "10.1.2.3", sizeof params.szIp);
  lstrcpynA(params.szNetmask, "255.255.0.0", sizeof params.szNetmask);
  lstrcpynA(params.szGateway, "10.1.0.1", sizeof params.szGateway);
  params.nPort = server.port();
  params.byDhcp = 0;
  EXPECT_NE(TM_NET_SetNetParam(login, &params), 0);
  EXPECT_NE(TM_NET_Logout(login), 0);

  std::vector<std::string> sets;
  for (const std::string& op : device.Operations()) {
    // Keeps only the calls that change something: Set operations and the reboot.
    if (op.compare(0, 3, "Set") == 0 || op == "SystemReboot") sets.push_back(op);
  }
  EXPECT_EQ(sets, (std::vector<std::string>{"SetNetworkDefaultGateway", "SetNetworkInterfaces"}))
      << "the port is unchanged, so no SetNetworkProtocols";
  EXPECT_EQ(device.state.address, "10.1.2.3");
  EXPECT_EQ(device.state.prefixLength, 16);
  EXPECT_EQ(device.state.gateway, "10.1.0.1");
}

TEST(OnvifLibrary, SetNetParamNeedsAnAcceptedLogin) {
  FakeOnvifDevice device;
  LoopbackSoapServer server(device);
  device.state.httpPort = server.port();
  LoginRig rig(server.port(), "wrong");
  const DevLibHandle login = TM_NET_Login(&rig.record);
  ASSERT_TRUE(rig.events.WaitFor(1, 20000));
  OnvifDeviceInfo params{};
  lstrcpynA(params.szIp, "10.1.2.3", sizeof params.szIp);
  lstrcpynA(params.szNetmask, "255.255.0.0", sizeof params.szNetmask);
  params.nPort = server.port();
  // Both a handle whose login was refused and a zero handle are rejected without touching the
  // device.
  EXPECT_EQ(TM_NET_SetNetParam(login, &params), 0);
  EXPECT_EQ(TM_NET_SetNetParam(0, &params), 0);
  EXPECT_EQ(device.state.address, "127.0.0.1");
  TM_NET_Logout(login);
}

// A change the device never answered is reported as applied only once the
// device answers at its new address; the mask left unknown (0.0.0.0, as
// the program lets it through) keeps the device's own.
TEST(OnvifLibrary, SetNetParamWithoutAnAnswerCountsOnlyWhenTheDeviceAnswersAtItsNewAddress) {
  struct Case {
    const char* name;
    Silence silence;
    bool taken;
    const char* addressAfter;
  };
  const Case cases[] = {
      {"moves at once without answering", Silence::kMovesWithoutAnswer, true, "127.0.0.2"},
      {"swallows the change and stays", Silence::kSwallows, false, "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOnvifDevice device;
    device.silent["SetNetworkInterfaces"] = c.silence;
    device.state.prefixLength = 16;
    LoopbackSoapServer server(device);
    device.state.httpPort = server.port();
    LoginRig rig(server.port(), "secret");
    const DevLibHandle login = TM_NET_Login(&rig.record);
    ASSERT_TRUE(rig.events.WaitFor(1, 20000));
    ASSERT_EQ(rig.events.codes[0], 1536);

    OnvifDeviceInfo params{};
    lstrcpynA(params.szIp, "127.0.0.2", sizeof params.szIp);
    lstrcpynA(params.szNetmask, "0.0.0.0", sizeof params.szNetmask);
    params.nPort = server.port();
    EXPECT_EQ(TM_NET_SetNetParam(login, &params) != 0, c.taken);
    EXPECT_NE(TM_NET_Logout(login), 0);
    EXPECT_EQ(device.Address(), c.addressAfter);
    EXPECT_EQ(device.state.prefixLength, 16);
  }
}

// Created per test as a manual-reset event that starts non-signalled, so once set, every waiter is
// released.
HANDLE g_releaseEvent = nullptr;

// Records the event, then does not return until released (or 30 s).
void __stdcall OnEventAndHang(std::int32_t handle, std::int32_t code, void* data, void* user) {
  OnEvent(handle, code, data, user);
  WaitForSingleObject(g_releaseEvent, 30000);
}

// Logout waits for a login event that is running, but not for ever.
TEST(OnvifLibrary, LogoutIsBoundedWhileTheLoginEventHangs) {
  g_releaseEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  FakeOnvifDevice device;
  LoopbackSoapServer server(device);
  LoginRig rig(server.port(), "secret");
  rig.record.pfnEvent = &OnEventAndHang;
  const DevLibHandle login = TM_NET_Login(&rig.record);
  ASSERT_TRUE(rig.events.WaitFor(1, 20000)) << "the event is running and hangs";
  // Logout runs on its own thread so its duration can be measured while the callback hangs.
  std::future<std::int32_t> loggedOut = std::async(std::launch::async, [login] { return TM_NET_Logout(login); });
  EXPECT_EQ(loggedOut.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // Releases the callback before the handle is closed, whether or not Logout returned in time.
  SetEvent(g_releaseEvent);
  loggedOut.wait();
  CloseHandle(g_releaseEvent);
}

TEST(OnvifLibrary, LogoutBeforeTheAnswerSilencesTheLogin) {
  FakeOnvifDevice device;
  LoopbackSoapServer server(device);
  // The server answers after 3 s, so the login is still waiting when Logout comes 200 ms later.
  server.delayMs = 3000;
  LoginRig rig(server.port(), "secret");
  const DevLibHandle login = TM_NET_Login(&rig.record);
  ASSERT_NE(login, 0);
  Sleep(200);
  EXPECT_NE(TM_NET_Logout(login), 0);
  EXPECT_NE(TM_NET_Logout(login), 0) << "a second logout is harmless";
  Sleep(500);
  EXPECT_EQ(rig.events.Count(), 0u);
}

// Counts the two kinds of search callback under a lock, because they arrive on library threads.
struct SearchEnds {
  std::mutex lock;
  int nulls = 0;
  int devices = 0;
};

std::int32_t __stdcall CountSearch(OnvifDeviceInfo* device, void* user) {
  SearchEnds& ends = *static_cast<SearchEnds*>(user);
  std::lock_guard<std::mutex> guard(ends.lock);
  (device == nullptr ? ends.nulls : ends.devices)++;
  return 0;
}

TEST(OnvifLibrary, SearchEndsWithOneNullCallAndStopsAtOnce) {
  SearchEnds stopped;
  const DevLibHandle search = TM_NET_StartSearchDevice(1, &CountSearch, &stopped);
  // The end-of-search null call must already have been made when Stop returns.
  EXPECT_NE(TM_NET_StopSearchDevice(search), 0);
  {
    std::lock_guard<std::mutex> guard(stopped.lock);
    EXPECT_EQ(stopped.nulls, 1) << "made before StopSearchDevice returned";
  }
  EXPECT_NE(TM_NET_StopSearchDevice(search), 0) << "stopping an ended search is harmless";
  EXPECT_NE(TM_NET_StopSearchDevice(0), 0);

  SearchEnds natural;
  TM_NET_StartSearchDevice(0, &CountSearch, &natural);
  // Polls for up to 10 s, in 50 ms steps, until the search ends by itself.
  for (int waited = 0; waited < 10000; waited += 50) {
    {
      std::lock_guard<std::mutex> guard(natural.lock);
      if (natural.nulls > 0) break;
    }
    Sleep(50);
  }
  // Gives a second end-of-search call time to appear, so the check that there was only one means
  // something.
  Sleep(300);
  std::lock_guard<std::mutex> guard(natural.lock);
  EXPECT_EQ(natural.nulls, 1);
  // Without a callback no search starts, and the handle is 0.
  EXPECT_EQ(TM_NET_StartSearchDevice(0, nullptr, nullptr), 0);
  std::lock_guard<std::mutex> guard2(stopped.lock);
  EXPECT_EQ(stopped.nulls, 1);
}

// The snapshot covers every thread on the system, so only the ones owned by this process are
// counted.
int ThreadCount() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

TEST(OnvifLibrary, CleanupEndsEverySearchAndLoginAndLeavesNoThread) {
  FakeOnvifDevice device;
  LoopbackSoapServer server(device);
  // A 5 s answer delay keeps the login pending when Cleanup runs.
  server.delayMs = 5000;
  // The baseline is taken after the server's own threads have started, so only library threads can
  // push the count above it.
  Sleep(100);
  const int before = ThreadCount();

  SearchEnds ends;
  TM_NET_StartSearchDevice(0, &CountSearch, &ends);
  TM_NET_StartSearchDevice(1, &CountSearch, &ends);
  LoginRig rig(server.port(), "secret");
  ASSERT_NE(TM_NET_Login(&rig.record), 0);
  Sleep(200);

  // Cleanup must end both searches, each with its one null call, and the pending login before it
  // returns.
  EXPECT_NE(TM_NET_Cleanup(), 0);
  {
    std::lock_guard<std::mutex> guard(ends.lock);
    EXPECT_EQ(ends.nulls, 2) << "every search ended before Cleanup returned";
  }
  EXPECT_LE(ThreadCount(), before);
  Sleep(300);
  std::lock_guard<std::mutex> guard(ends.lock);
  EXPECT_EQ(ends.nulls, 2);
  EXPECT_EQ(rig.events.Count(), 0u) << "a login cut short by Cleanup reports nothing";

  // Restarts the library with the same wait times, because later tests and the environment's
  // TearDown expect a started library.
  ASSERT_NE(TM_NET_Startup(), 0);
  ASSERT_NE(TM_NET_SetWaitTime(5, 0, 10), 0);
}

}  // namespace
