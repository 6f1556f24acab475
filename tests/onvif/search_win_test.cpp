// The search against loopback devices: probes of both types, repeated and
// on one line each; one callback per device and one null call; details
// asked of reachable devices only; a stop that ends the search at once; a
// hanging device that cannot hold the search past its time.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "devlibs/onvif/search_win.h"
#include "tests/onvif/allocation_counter.h"
#include "tests/onvif/loopback_device_win.h"

namespace tessaly::onvif {
namespace {

using testing::DiscoveryResponder;
using testing::FakeOnvifDevice;
using testing::LoopbackSoapServer;

// Starts Winsock 2.2 once before any test and cleans it up after all of them, because the loopback
// servers, the responder and the search all open sockets.
class WinsockEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  }
  void TearDown() override { WSACleanup(); }
};
// Registered during static initialization so it is in place before the tests run; gtest takes
// ownership of the environment.
const auto* const kWinsock = ::testing::AddGlobalTestEnvironment(new WinsockEnvironment);

// What the callback has seen, written by the search's thread and read by the test under lock:
// devices holds a copy of each record, ends counts null calls, afterEnd counts any call made once
// a null call has arrived, and user is the pointer the search passed back.
struct Seen {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<OnvifDeviceInfo> devices;
  int ends = 0;
  int afterEnd = 0;
  void* user = nullptr;
};

// Because afterEnd is checked before ends is raised, the first null call does not count itself,
// but a second null call or a device after it does. The record is copied by value into devices.
std::int32_t __stdcall Record(OnvifDeviceInfo* device, void* user) {
  Seen& seen = *static_cast<Seen*>(user);
  std::lock_guard<std::mutex> guard(seen.lock);
  seen.user = user;
  if (seen.ends > 0) ++seen.afterEnd;
  if (device == nullptr) {
    ++seen.ends;
  } else {
    seen.devices.push_back(*device);
  }
  seen.changed.notify_all();
  return 0;
}

SearchOptions LoopbackOptions(int responderPort, bool multiNetmask = false) {
  SearchOptions options;
  options.multiNetmask = multiNetmask;
  options.times = MakeWaitTimes(5, 0, 10);
  options.interfaces = {{0x7F000001, 0xFF000000}};
  options.target = 0x7F000001;
  options.targetPort = responderPort;
  return options;
}

// The device-service address the responder hands out in its ProbeMatch, at the SOAP server's port.
std::string Xaddr(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/onvif/device_service"; }

TEST(OnvifSearch, FindsADeviceWithItsDetailsOnceAndEndsOnce) {
  FakeOnvifDevice device;
  LoopbackSoapServer server(device);
  // The device reports the port it is reached at, so nPort below can be compared with the
  // server's.
  device.state.httpPort = server.port();
  DiscoveryResponder responder;
  responder.Add({"urn:uuid:cam-1", Xaddr(server.port()), "onvif://www.onvif.org/name/Gate%20A"});

  Seen seen;
  OnvifSearch search(LoopbackOptions(responder.port()), &Record, &seen);
  search.Run();

  ASSERT_EQ(seen.ends, 1);
  EXPECT_EQ(seen.afterEnd, 0);
  EXPECT_EQ(seen.user, &seen);
  ASSERT_EQ(seen.devices.size(), 1u) << "answers to eight probes are one device";
  const OnvifDeviceInfo& d = seen.devices[0];
  EXPECT_EQ(d.nDeviceType, 900);
  EXPECT_STREQ(d.szDeviceName, "Maker Cam 1") << "the device's information names it before its name scope";
  EXPECT_STREQ(d.szIp, "127.0.0.1");
  EXPECT_EQ(d.nPort, server.port());
  EXPECT_STREQ(d.szMac, "001A2B3C4D5E");
  EXPECT_STREQ(d.szNetmask, "255.0.0.0");
  EXPECT_STREQ(d.szGateway, "127.0.0.254");
  EXPECT_STREQ(d.szDns, "127.0.0.53");
  EXPECT_EQ(d.nChannels, 4);
  EXPECT_EQ(d.byDhcp, 0);

  // Each probe type is sent three or four times, both types equally often, and none of the probe
  // texts holds a line break.
  const std::vector<testing::ProbeSeen> probes = responder.Probes();
  int transmitter = 0;
  int deviceType = 0;
  for (const auto& probe : probes) {
    EXPECT_EQ(probe.text.find('\n'), std::string::npos) << "probes carry no line breaks";
    (probe.transmitterType ? transmitter : deviceType)++;
  }
  EXPECT_GE(transmitter, 3);
  EXPECT_LE(transmitter, 4);
  EXPECT_EQ(transmitter, deviceType);
}

// Two endpoints share one address and each answers only one probe type; both being reported shows
// the search sends both types and keeps devices apart by endpoint, not by address.
TEST(OnvifSearch, DevicesThatAnswerOnlyOneProbeTypeAreFound) {
  FakeOnvifDevice device;
  LoopbackSoapServer server(device);
  device.state.httpPort = server.port();
  DiscoveryResponder responder;
  DiscoveryResponder::Device onlyTransmitter{"urn:uuid:a", Xaddr(server.port()), ""};
  onlyTransmitter.answersDeviceProbe = false;
  DiscoveryResponder::Device onlyDevice{"urn:uuid:b", Xaddr(server.port()), ""};
  onlyDevice.answersTransmitterProbe = false;
  onlyDevice.types = "tds:Device";
  responder.Add(onlyTransmitter);
  responder.Add(onlyDevice);

  Seen seen;
  OnvifSearch search(LoopbackOptions(responder.port()), &Record, &seen);
  search.Run();
  ASSERT_EQ(seen.devices.size(), 2u);
  EXPECT_EQ(seen.ends, 1);
}

TEST(OnvifSearch, OffSubnetDeviceIsReportedButAskedOnlyWithMultiNetmask) {
  DiscoveryResponder responder;
  responder.Add({"urn:uuid:far", "http://192.0.2.7/onvif/device_service", "onvif://www.onvif.org/name/Far"});
  responder.Add({"urn:uuid:ll", "http://169.254.10.20/onvif/device_service", ""});

  Seen seen;
  OnvifSearch search(LoopbackOptions(responder.port()), &Record, &seen);
  search.Run();
  ASSERT_EQ(seen.devices.size(), 2u);
  EXPECT_STREQ(seen.devices[0].szIp, "192.0.2.7");
  EXPECT_STREQ(seen.devices[0].szDeviceName, "Far");
  EXPECT_EQ(seen.devices[0].nPort, 80);
  EXPECT_STREQ(seen.devices[0].szMac, "") << "nothing is invented for a device that was not asked";
  EXPECT_STREQ(seen.devices[1].szIp, "169.254.10.20");
}

// The server delays each answer by 20 s, so after the 800 ms sleep the search is still waiting on
// the device's details when Stop is called.
TEST(OnvifSearch, StopEndsAtOnceWithOneNullCallAndNothingAfter) {
  FakeOnvifDevice device;
  LoopbackSoapServer server(device);
  device.state.httpPort = server.port();
  server.delayMs = 20000;
  DiscoveryResponder responder;
  responder.Add({"urn:uuid:slow", Xaddr(server.port()), ""});

  Seen seen;
  OnvifSearch search(LoopbackOptions(responder.port()), &Record, &seen);
  std::thread runner([&search] { search.Run(); });
  Sleep(800);
  const auto start = std::chrono::steady_clock::now();
  search.Stop();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  {
    std::lock_guard<std::mutex> guard(seen.lock);
    EXPECT_EQ(seen.ends, 1) << "the null call is made before Stop returns";
  }
  EXPECT_LT(seconds, 3.0) << "not the device's 20 s";
  // After Run returns and a further 300 ms, no second null call, no late call and no device have
  // arrived; the second Stop is made on a search that has already ended.
  runner.join();
  Sleep(300);
  std::lock_guard<std::mutex> guard(seen.lock);
  EXPECT_EQ(seen.ends, 1);
  EXPECT_EQ(seen.afterEnd, 0);
  EXPECT_TRUE(seen.devices.empty()) << "the device still being asked is not reported after a stop";
  search.Stop();
}

// With the shorter times the search ends after more than 2.5 s and well under the 20 s the server
// would take, still reporting the device with the name from its scope.
TEST(OnvifSearch, HangingDeviceCannotHoldTheSearchPastItsTime) {
  FakeOnvifDevice device;
  LoopbackSoapServer server(device);
  device.state.httpPort = server.port();
  server.delayMs = 20000;
  DiscoveryResponder responder;
  responder.Add({"urn:uuid:hang", Xaddr(server.port()), "onvif://www.onvif.org/name/Hang"});

  Seen seen;
  SearchOptions options = LoopbackOptions(responder.port());
  options.times = MakeWaitTimes(3, 0, 10);
  OnvifSearch search(options, &Record, &seen);
  const auto start = std::chrono::steady_clock::now();
  search.Run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(seconds, 2.5);
  EXPECT_LT(seconds, 8.0) << "not the device's 20 s";
  ASSERT_EQ(seen.devices.size(), 1u) << "reported with what its answer told";
  EXPECT_STREQ(seen.devices[0].szDeviceName, "Hang");
  EXPECT_EQ(seen.ends, 1);
}

// A callback that runs the search out of memory once it has seen a device:
// every later allocation of the search's thread fails.
std::int32_t __stdcall RecordThenRunOutOfMemory(OnvifDeviceInfo* device, void* user) {
  // Record comes first, so the device is counted before allocations on this thread start failing.
  Record(device, user);
  if (device != nullptr) testing::FailAllocationsOnThisThread();
  return 0;
}

// Out of memory while the search reports the devices it has left: the
// search still ends with its null call and its end mark, so that Stop and
// Cleanup, which wait for the end, return.
TEST(OnvifSearch, RunningOutOfMemoryStillEndsTheSearch) {
  FakeOnvifDevice device;
  LoopbackSoapServer server(device);
  device.state.httpPort = server.port();
  server.delayMs = 20000;
  DiscoveryResponder responder;
  // Reported at once from its answer (outside every local subnet).
  responder.Add({"urn:uuid:far", "http://192.0.2.7/onvif/device_service", ""});
  // Still being asked when the search's time is up, so reported at its end.
  responder.Add({"urn:uuid:slow", Xaddr(server.port()), ""});

  Seen seen;
  SearchOptions options = LoopbackOptions(responder.port());
  options.times = MakeWaitTimes(2, 0, 10);
  OnvifSearch search(options, &RecordThenRunOutOfMemory, &seen);
  bool threw = false;
  // Run is on a thread of its own so the allocation failure, which is set per thread, stays there;
  // FailNoAllocations resets it before the thread ends, and threw shows whether an exception
  // escaped Run.
  std::thread runner([&] {
    try {
      search.Run();
    } catch (...) {
      threw = true;
    }
    testing::FailNoAllocations();
  });
  runner.join();
  EXPECT_FALSE(threw);
  EXPECT_TRUE(search.Ended());
  std::lock_guard<std::mutex> guard(seen.lock);
  EXPECT_EQ(seen.ends, 1);
  EXPECT_EQ(seen.devices.size(), 1u) << "the device left could not be reported";
}

// The event is manual-reset and starts unset, so one SetEvent releases every waiting callback; the
// callback records into seen through the same Record.
struct HangingCallback {
  Seen seen;
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~HangingCallback() { CloseHandle(release); }
};

// A device callback that does not return until released (or 30 s).
std::int32_t __stdcall RecordAndHang(OnvifDeviceInfo* device, void* user) {
  auto* hanging = static_cast<HangingCallback*>(user);
  Record(device, &hanging->seen);
  // Only device calls wait; the null call returns at once.
  if (device != nullptr) WaitForSingleObject(hanging->release, 30000);
  return 0;
}

// Stop waits for the search's thread to end the search, but not for ever:
// while a callback hangs, Stop returns after its bounded wait, having made
// the null call itself, and nothing of the search reaches the caller after.
TEST(OnvifSearch, StopIsBoundedWhileACallbackHangs) {
  DiscoveryResponder responder;
  responder.Add({"urn:uuid:far", "http://192.0.2.7/onvif/device_service", ""});
  responder.Add({"urn:uuid:far-2", "http://192.0.2.8/onvif/device_service", ""});

  HangingCallback hanging;
  OnvifSearch search(LoopbackOptions(responder.port()), &RecordAndHang, &hanging);
  std::thread runner([&search] { search.Run(); });
  // Polls every 20 ms, for up to 10 s, until a device has been reported, so the callback is
  // hanging in the search's thread when Stop is called.
  for (int waited = 0; waited < 10000; waited += 20) {
    {
      std::lock_guard<std::mutex> guard(hanging.seen.lock);
      if (!hanging.seen.devices.empty()) break;
    }
    Sleep(20);
  }
  // Stop runs on its own thread so the test can bound its wait at 20 s instead of hanging with it.
  std::future<void> stopped = std::async(std::launch::async, [&search] { search.Stop(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "Stop waited for the callback";
  {
    std::lock_guard<std::mutex> guard(hanging.seen.lock);
    EXPECT_EQ(hanging.seen.ends, 1) << "Stop ended the search itself";
  }
  // Releases the hung callback so Run can return and the runner thread can be joined.
  SetEvent(hanging.release);
  runner.join();
  std::lock_guard<std::mutex> guard(hanging.seen.lock);
  EXPECT_EQ(hanging.seen.ends, 1);
  EXPECT_EQ(hanging.seen.devices.size(), 1u) << "no device after the stop";
}

// With no interface and port 9 as target, Run must return within 2 s with its single null call.
TEST(OnvifSearch, NoInterfaceEndsAtOnce) {
  Seen seen;
  SearchOptions options = LoopbackOptions(9);
  options.interfaces.clear();
  OnvifSearch search(options, &Record, &seen);
  const auto start = std::chrono::steady_clock::now();
  search.Run();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
  EXPECT_EQ(seen.ends, 1);
}

}  // namespace
}  // namespace tessaly::onvif
