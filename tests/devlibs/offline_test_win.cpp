// The device SDK and KEL libraries with no device behind them (loopback
// only): arguments, unreachable and silent devices, events only from
// library threads with the user data unchanged, and logouts and closes that
// return promptly and leave nothing behind, also when a callback sends a
// message to the window of the thread that is logging out.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "devlibs/device_sdk.h"
#include "devlibs/kel_client.h"
#include "tests/devlibs/event_recorder_win.h"

namespace {

using devlibs_test::Recorder;

// Held as int32 values so they compare directly with the codes the recorder stores.
constexpr std::int32_t kLoginAccepted = static_cast<std::int32_t>(DeviceEvent::LoginAccepted);
constexpr std::int32_t kLoginRefused = static_cast<std::int32_t>(DeviceEvent::LoginRefused);

// A loopback port that takes connections (the system accepts them into the
// backlog) and never answers: a device that hangs.
class SilentListener {
 public:
  // sin_port stays 0, so the system picks a free loopback port, which getsockname then reads. The
  // system completes incoming connections into the backlog of 8 without any accept, so a client
  // sees a connected device that never sends anything.
  SilentListener() {
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    listen(socket_, 8);
    int length = sizeof local;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
  }
  // Closing the socket frees the port, which is what ClosedPort relies on.
  ~SilentListener() { closesocket(socket_); }
  int port() const { return port_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  int port_ = 0;
};

// A port with nobody listening: connections are refused at once.
int ClosedPort() {
  // Takes a free port and releases it on return, so nothing listens there when the caller
  // connects.
  SilentListener listener;
  return listener.port();  // closed again when the listener goes
}

// Starts Winsock once for the whole test program, before the socket calls in SilentListener, and
// cleans it up after the last test.
class Winsock : public ::testing::Environment {
 public:
  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  void TearDown() override { WSACleanup(); }
};
// Registering at static initialisation adds the environment before the tests run; googletest takes
// ownership of the object.
const auto* const g_winsock = ::testing::AddGlobalTestEnvironment(new Winsock);

// The recorder is passed as pUserData, so OnSdkEvent gets it back as its user argument and events
// can be checked against it.
DeviceLoginRecord LoginRecord(Recorder& recorder, int port, const char* address = "127.0.0.1") {
  DeviceLoginRecord record{};
  lstrcpynA(record.szAddress, address, sizeof record.szAddress);
  record.nPort = port;
  record.nSdkLogin = 1;
  lstrcpynA(record.szUserName, "admin", sizeof record.szUserName);
  lstrcpynA(record.szPassword, "secret", sizeof record.szPassword);
  record.byOption206 = 1;
  record.pUserData = &recorder;
  record.pfnEvent = &Recorder::OnSdkEvent;
  return record;
}

class SdkOffline : public ::testing::Test {
 protected:
  // The library is started before each test and cleaned up in TearDown, so sessions never carry
  // over from one test to the next.
  void SetUp() override {
    ASSERT_NE(QV_NET_Startup(), 0);
    // Answers within 1 s, so a silent device is given up quickly.
    ASSERT_NE(QV_NET_SetWaitTime(5, 0, 1), 0);
  }
  void TearDown() override { EXPECT_NE(QV_NET_Cleanup(), 0); }
};

TEST_F(SdkOffline, NoLoginStartsWithoutARecordOrAnAddress) {
  Recorder recorder;
  EXPECT_EQ(QV_NET_Login(nullptr), 0);
  DeviceLoginRecord record = LoginRecord(recorder, 80, "");
  EXPECT_EQ(QV_NET_Login(&record), 0);
  // Gives any stray event time to arrive before the test checks that none came.
  Sleep(200);
  EXPECT_TRUE(recorder.Sdk().empty()) << "no handle, no event";
}

TEST_F(SdkOffline, UnreachableDeviceIsRefusedOnceFromALibraryThread) {
  Recorder recorder;
  const DeviceLoginRecord record = LoginRecord(recorder, ClosedPort());
  const ULONGLONG start = GetTickCount64();
  const DevLibHandle handle = QV_NET_Login(&record);
  // The login only starts the session; its result comes later as an event on a library thread.
  EXPECT_LT(GetTickCount64() - start, 500u) << "QV_NET_Login returns at once";
  ASSERT_NE(handle, 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kLoginRefused, 10000));
  // Waits on after the first refusal, so that a second event would be counted and the size check
  // can prove the refusal came only once.
  Sleep(300);
  const std::vector<devlibs_test::SdkEventSeen> events = recorder.Sdk();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].handle, handle);
  EXPECT_EQ(events[0].user, &recorder);
  EXPECT_NE(events[0].thread, GetCurrentThreadId());
  // Any existing file will do: the refused session must reject the upgrade before the file
  // matters.
  EXPECT_EQ(QV_NET_Upgrade(handle, "C:\\windows\\win.ini"), 0) << "no upgrade without a login";
  EXPECT_NE(QV_NET_Logout(handle), 0);
  EXPECT_NE(QV_NET_Logout(handle), 0) << "a second logout is harmless";
  EXPECT_NE(QV_NET_Logout(0), 0);
}

TEST_F(SdkOffline, SilentDeviceIsRefusedAfterTheAnswerTime) {
  SilentListener device;
  Recorder recorder;
  const DeviceLoginRecord record = LoginRecord(recorder, device.port());
  const ULONGLONG start = GetTickCount64();
  ASSERT_NE(QV_NET_Login(&record), 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kLoginRefused, 10000));
  // SetUp gave a third wait time of 1 s, so the refusal cannot come much earlier; 900 ms leaves
  // room for the coarse resolution of the tick count.
  EXPECT_GE(recorder.Sdk()[0].tick - start, 900u) << "the third wait time bounds each answer";
}

TEST_F(SdkOffline, LogoutDuringTheLoginReturnsPromptlyAndNothingFollows) {
  SilentListener device;
  Recorder recorder;
  const DeviceLoginRecord record = LoginRecord(recorder, device.port());
  const DevLibHandle handle = QV_NET_Login(&record);
  ASSERT_NE(handle, 0);
  // Lets the login reach the silent listener, so the logout interrupts a wait that is already
  // under way.
  Sleep(100);
  const ULONGLONG start = GetTickCount64();
  EXPECT_NE(QV_NET_Logout(handle), 0);
  EXPECT_LT(GetTickCount64() - start, 500u);
  // 1.5 s is longer than the 1 s answer time, so a refusal that the logout failed to cancel would
  // have arrived by now.
  Sleep(1500);
  EXPECT_TRUE(recorder.Sdk().empty()) << "no event once the logout has returned";
}

TEST_F(SdkOffline, LogoutFromInsideTheCallbackEndsTheSession) {
  Recorder recorder;
  DevLibHandle handle = 0;
  // The hook logs out on the library thread while the callback is still running; exactly one event
  // must follow and nothing may hang.
  recorder.duringSdkEvent = [&](const devlibs_test::SdkEventSeen& seen) { QV_NET_Logout(seen.handle); };
  const DeviceLoginRecord record = LoginRecord(recorder, ClosedPort());
  handle = QV_NET_Login(&record);
  ASSERT_NE(handle, 0);
  ASSERT_TRUE(recorder.WaitForSdkCode(kLoginRefused, 10000));
  Sleep(300);
  EXPECT_EQ(recorder.Sdk().size(), 1u);
}

// A window of the test thread that the callback sends a message to, while
// the test thread is inside QV_NET_Logout: the logout must keep serving sent
// messages while it waits for the library's thread, or both wait for ever.
TEST_F(SdkOffline, LogoutServesMessagesTheCallbackSendsToTheCallersWindow) {
  // A message-only window belongs to the test thread, so a SendMessage from the library thread
  // blocks until this thread handles it. WM_GETTEXTLENGTH on the empty static control returns 0,
  // while sent starts at -1 to show whether the call came back.
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HANDLE inCallback = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  LRESULT sent = -1;
  Recorder recorder;
  recorder.duringSdkEvent = [&](const devlibs_test::SdkEventSeen&) {
    SetEvent(inCallback);
    sent = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  };
  const DeviceLoginRecord record = LoginRecord(recorder, ClosedPort());
  const DevLibHandle handle = QV_NET_Login(&record);
  ASSERT_NE(handle, 0);
  // Not pumping: the callback's SendMessage now waits for this thread.
  ASSERT_EQ(WaitForSingleObject(inCallback, 10000), WAIT_OBJECT_0);
  const ULONGLONG start = GetTickCount64();
  EXPECT_NE(QV_NET_Logout(handle), 0);
  // Five seconds is ample for a logout that keeps handling sent messages; if it did not handle
  // them, both threads would wait on each other.
  EXPECT_LT(GetTickCount64() - start, 5000u);
  EXPECT_EQ(sent, 0) << "the message was served during the logout";
  CloseHandle(inCallback);
  DestroyWindow(window);
}

TEST_F(SdkOffline, CleanupEndsEverySessionAndTheLibraryStartsAgain) {
  SilentListener device;
  Recorder recorder;
  const DeviceLoginRecord record = LoginRecord(recorder, device.port());
  ASSERT_NE(QV_NET_Login(&record), 0);
  // The same record is used twice, giving two sessions to the same silent device, and both must
  // end with the cleanup.
  ASSERT_NE(QV_NET_Login(&record), 0);
  Sleep(100);
  EXPECT_NE(QV_NET_Cleanup(), 0);
  // Longer than the 1 s answer time, so any refusal from a session the cleanup left alive would be
  // recorded.
  Sleep(1500);
  EXPECT_TRUE(recorder.Sdk().empty());
  // The library has to start again after a cleanup; the refusal that follows shows the new session
  // works, and TearDown cleans it up.
  ASSERT_NE(QV_NET_Startup(), 0);
  const DeviceLoginRecord refused = LoginRecord(recorder, ClosedPort());
  ASSERT_NE(QV_NET_Login(&refused), 0);
  EXPECT_TRUE(recorder.WaitForSdkCode(kLoginRefused, 10000));
}

TEST(KelOffline, ArgumentsAreCheckedAndAFailedOpenLeavesNoHandle) {
  // Each call first sets the output to 77, so the checks show that a failed open writes 0 to it.
  DevLibHandle server = 77;
  char unterminated[kKelTextSize];
  // The buffer is filled with '1' with no terminator, so the library has to bound its read at
  // kKelTextSize.
  std::memset(unterminated, '1', sizeof unterminated);
  struct Case {
    const char* name;
    const char* address;
    std::int32_t port;
    const char* user;
  };
  const Case cases[] = {
      {"no address", nullptr, kKelServerPort, "admin"},
      {"address without terminator", unterminated, kKelServerPort, "admin"},
      {"port 0", "127.0.0.1", 0, "admin"},
      {"port 65536", "127.0.0.1", 65536, "admin"},
      {"no user", "127.0.0.1", kKelServerPort, nullptr},
  };
  for (const Case& c : cases) {
    server = 77;
    EXPECT_EQ(KELNET_OpenServer("", c.address, c.port, c.user, "secret", &server, 0, 0), kKelErrorArgument) << c.name;
    EXPECT_EQ(server, 0) << c.name;
  }
  // A null output pointer is an argument error as well.
  EXPECT_EQ(KELNET_OpenServer("", "127.0.0.1", kKelServerPort, "admin", "secret", nullptr, 0, 0), kKelErrorArgument);
}

TEST(KelOffline, UnreachableAndSilentDevicesEndTheOpenInBoundedTime) {
  DevLibHandle server = 77;
  EXPECT_EQ(KELNET_OpenServer("", "127.0.0.1", ClosedPort(), "admin", "secret", &server, 0, 0), kKelErrorUnreachable);
  EXPECT_EQ(server, 0);
  // A host name is not resolved, so it counts as an unreachable device rather than being looked
  // up.
  EXPECT_EQ(KELNET_OpenServer("", "device.example", kKelServerPort, "admin", "secret", &server, 0, 0),
            kKelErrorUnreachable)
      << "names are not looked up";

  SilentListener device;
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(KELNET_OpenServer("", "127.0.0.1", device.port(), "admin", "secret", &server, 0, 0), kKelErrorNoAnswer);
  const ULONGLONG spent = GetTickCount64() - start;
  EXPECT_EQ(server, 0);
  // The silent device accepts the connection but never answers, so the open fails only after a
  // wait of between 4 and 11 s.
  EXPECT_GE(spent, 4000u);
  EXPECT_LT(spent, 11000u) << "the open never outlasts its 10 s bound";
}

TEST(KelOffline, UnknownHandlesAndBadRecords) {
  KelServerInfo info{};
  info.nSize = kKelServerInfoSize;
  Recorder recorder;
  EXPECT_EQ(KELNET_RegServerMsgCallback(0, &Recorder::OnKelMessage, &recorder), kKelErrorNoServer);
  EXPECT_EQ(KELNET_RegServerMsgCallback(12345, &Recorder::OnKelMessage, &recorder), kKelErrorNoServer);
  EXPECT_EQ(KELNET_GetServerInfo(12345, &info), kKelErrorNoServer);
  EXPECT_EQ(KELNET_GetServerInfo(12345, nullptr), kKelErrorArgument);
  // With nSize set to 152 the call must fail as an argument error and must leave the record
  // unchanged.
  info.nSize = 152;
  EXPECT_EQ(KELNET_GetServerInfo(12345, &info), kKelErrorArgument);
  EXPECT_EQ(info.nSize, 152) << "left as it was";
  EXPECT_EQ(KELNET_UpdateServer(12345, "C:\\windows\\win.ini", &Recorder::OnKelProgress, &recorder),
            kKelErrorNoServer);
  // Closing handle 0 succeeds, while an unknown non-zero handle is reported as having no server.
  EXPECT_EQ(KELNET_CloseServer(0), kKelOk);
  EXPECT_EQ(KELNET_CloseServer(12345), kKelErrorNoServer);
  // None of the failed calls may have invoked a callback.
  EXPECT_TRUE(recorder.Kel().empty());
}

}  // namespace
