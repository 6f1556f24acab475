// Runs the simulator for real in namespaces of its own prefix and searches
// it from the tool namespace: reply bytes, senders, delays, misbehaviours, and
// that every way of stopping it removes what it built. Needs root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/byte_io.h"
#include "sim/probe_client.h"
#include "tests/sim/golden.h"
#include "tests/sim/sim_process.h"

namespace tessaly::sim {
namespace {

using namespace nettest;

// Tool-side addresses on the two segments, as host-order integers; SearchByName picks one of them
// from the sender's first octet.
constexpr std::uint32_t kSeg0Tool = 0xC0A83264;  // 192.168.50.100
constexpr std::uint32_t kSeg1Tool = 0x0A4D0064;  // 10.77.0.100

// Covers every device family and misbehaviour the tests check. Twin deliberately reuses Front
// Door's address, Stockroom lies outside the seg0 tool's /24, and Random has a delay range whose
// lower bound, 100 ms, is what PrimarySearch checks.
const char kNetwork[] = R"({
  "segments": [
    {"name": "seg0", "tool": "192.168.50.100/24"},
    {"name": "seg1", "tool": "10.77.0.100/24"}
  ],
  "devices": [
    {"segment": "seg0", "name": "Front Door", "family": "new-both", "type": "IPCAMERA", "type_code": 300,
     "firmware": "V5.1.30.5 build 241001", "mac": "00:1A:2B:3C:4D:5E", "ip": "192.168.50.10",
     "mask": "255.255.255.0", "gateway": "192.168.50.1", "dns": "8.8.8.8", "http_port": 80, "rtsp_port": 554,
     "channels": 1},
    {"segment": "seg0", "name": "Twin", "family": "new", "mac": "00:1A:2B:3C:4D:5F", "ip": "192.168.50.10"},
    {"segment": "seg0", "name": "Old DVR", "family": "old", "type": "DVR", "mac": "00:1A:2B:00:00:20",
     "ip": "192.168.50.20", "http_port": 8000, "rtsp_port": 554, "channels": 8},
    {"segment": "seg0", "name": "Stockroom", "ip": "192.168.0.64"},
    {"segment": "seg1", "name": "Slow NVR", "family": "new", "type": "NVR", "ip": "10.77.0.10", "delay": 250},
    {"segment": "seg1", "name": "Decoder", "family": "new-ex", "type": "DECODER", "ip": "10.77.0.11", "dhcp": true},
    {"segment": "seg1", "name": "Silent", "ip": "10.77.0.12", "misbehave": ["silent"]},
    {"segment": "seg1", "name": "Oversize", "ip": "10.77.0.13", "misbehave": ["oversize"]},
    {"segment": "seg1", "name": "Unterminated", "ip": "10.77.0.14", "misbehave": ["unterminated"]},
    {"segment": "seg1", "name": "Bad Magic", "ip": "10.77.0.15", "misbehave": ["bad-magic"]},
    {"segment": "seg1", "name": "Lower", "mac": "00:1A:2B:0A:BC:DE", "ip": "10.77.0.16", "misbehave": ["mac-lowercase"]},
    {"segment": "seg1", "name": "Dashes", "mac": "00:1A:2B:0A:BC:DF", "ip": "10.77.0.17", "misbehave": ["mac-dashes"]},
    {"segment": "seg1", "name": "Wrong Command", "ip": "10.77.0.18", "misbehave": ["wrong-command"]},
    {"segment": "seg1", "name": "Twice", "ip": "10.77.0.19", "misbehave": ["twice"]},
    {"segment": "seg1", "name": "Random", "ip": "10.77.0.20", "delay": [100, 200]},
    {"segment": "seg1", "name": "Printer", "type": "PRINTER", "ip": "10.77.0.21"}
  ]
})";

// Reads the device name from its fixed 64-byte field and cuts it at the first NUL. Returns "" when
// the reply is too short to hold the field. A name with no NUL keeps all 64 bytes, so it never
// equals the configured name.
std::string NameOf(const ProbeReply& r, RequestKind kind) {
  // The name field's offset depends on the request kind: 90 for the old search, 94 for the primary
  // one, 144 for the extended one. For example, an extended reply needs at least 144 + 64 = 208
  // bytes.
  std::size_t off = kind == RequestKind::SearchOld ? 90 : kind == RequestKind::Search ? 94 : 144;
  if (r.bytes.size() < off + 64) return "";
  std::string s(r.bytes.begin() + off, r.bytes.begin() + off + 64);
  return s.substr(0, s.find('\0'));
}

// One simulator serves the whole suite: it is started once and shared through static members.
// StopRemovesEverything shuts it down, so it must stay the last test here; in gtest's default
// order, any test placed after it would search a stopped network.
class SimulatedNetwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without root the simulator is not started, and SetUp then skips every test instead of
    // failing it.
    if (geteuid() != 0) return;
    ready_ = StartSuiteSimulator("simt", kNetwork, sim_, configPath_);
  }
  // After StopRemovesEverything the process has already exited, so deleting it here does not
  // signal it again.
  static void TearDownTestSuite() { StopSuiteSimulator(sim_, configPath_); }
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    // If startup failed, every test fails and prints the simulator's own log.
    ASSERT_TRUE(ready_) << sim_->Log();
  }

  // Replies grouped by device name, checking what holds for every reply:
  // sent from port 6789 to the socket of the device's segment.
  static std::multimap<std::string, ProbeReply> SearchByName(RequestKind kind) {
    std::multimap<std::string, ProbeReply> byName;
    // Search itself flags a failed probe, so a broken search shows up as an error and an empty
    // map.
    for (ProbeReply& r : Search(sim_->tool(), kind)) {
      EXPECT_EQ(r.fromPort, 6789);
      std::uint32_t expectedTool = (r.fromIp >> 24) == 10 ? kSeg1Tool : kSeg0Tool;
      EXPECT_EQ(r.localAddress, expectedTool) << DottedText(r.fromIp);
      // A multimap keeps both replies from Twice and any replies that share a name key.
      byName.emplace(NameOf(r, kind), std::move(r));
    }
    return byName;
  }

  // Static because SetUpTestSuite and TearDownTestSuite are static and all tests share one
  // process.
  static SimProcess* sim_;
  static bool ready_;
  static std::string configPath_;
};

SimProcess* SimulatedNetwork::sim_ = nullptr;
bool SimulatedNetwork::ready_ = false;
std::string SimulatedNetwork::configPath_;

TEST_F(SimulatedNetwork, PrimarySearch) {
  auto replies = SearchByName(RequestKind::Search);

  // Requiring exactly one reply also shows that Twin, at the same address, is counted under its
  // own name.
  ASSERT_EQ(replies.count("Front Door"), 1u);
  const ProbeReply& front = replies.find("Front Door")->second;
  EXPECT_EQ(front.bytes, golden::FrontDoorReply());
  EXPECT_EQ(DottedText(front.fromIp), "192.168.50.10");

  // Two devices may share an address: each has its own namespace.
  ASSERT_EQ(replies.count("Twin"), 1u);
  EXPECT_EQ(DottedText(replies.find("Twin")->second.fromIp), "192.168.50.10");

  // An address outside the tool's subnet still gets its reply through.
  ASSERT_EQ(replies.count("Stockroom"), 1u);
  EXPECT_EQ(DottedText(replies.find("Stockroom")->second.fromIp), "192.168.0.64");

  ASSERT_EQ(replies.count("Slow NVR"), 1u);
  // The configured delays are lower bounds on the measured time to each reply.
  EXPECT_GE(replies.find("Slow NVR")->second.elapsedMs, 250u);
  ASSERT_EQ(replies.count("Random"), 1u);
  EXPECT_GE(replies.find("Random")->second.elapsedMs, 100u);

  // Devices answer whatever their type; dropping unknown types is the program's job.
  EXPECT_EQ(replies.count("Printer"), 1u);

  // The old family does not answer the primary search, and Decoder, of family new-ex, answers only
  // the extended one.
  EXPECT_EQ(replies.count("Old DVR"), 0u);
  EXPECT_EQ(replies.count("Decoder"), 0u);
  EXPECT_EQ(replies.count("Silent"), 0u);
  // The twice misbehaviour sends the same reply two times.
  EXPECT_EQ(replies.count("Twice"), 2u);

  ASSERT_EQ(replies.count("Oversize"), 1u);
  // wireSize is the size of the datagram as it arrived, which the oversize misbehaviour sets to
  // 600.
  EXPECT_EQ(replies.find("Oversize")->second.wireSize, 600u);

  // Unterminated names fill their field, so they run on and don't match by name.
  bool sawUnterminated = false;
  for (const auto& [name, r] : replies) {
    // Located by sender address because its name key is the whole 64-byte run.
    if (DottedText(r.fromIp) != "10.77.0.14") continue;
    sawUnterminated = true;
    ASSERT_EQ(r.bytes.size(), 348u);
    // Bytes 94 to 158 are the primary reply's name field, as NameOf reads it; none of them may be
    // zero.
    EXPECT_TRUE(std::none_of(r.bytes.begin() + 94, r.bytes.begin() + 158, [](std::uint8_t b) { return b == 0; }));
  }
  EXPECT_TRUE(sawUnterminated);

  ASSERT_EQ(replies.count("Bad Magic"), 1u);
  EXPECT_NE(replies.find("Bad Magic")->second.bytes[11], 0);
  ASSERT_EQ(replies.count("Wrong Command"), 1u);
  // The wrong-command reply is checked at byte 12, for 11 here and for 1 in ExtendedSearch.
  EXPECT_EQ(replies.find("Wrong Command")->second.bytes[12], 11);
}

TEST_F(SimulatedNetwork, ExtendedSearch) {
  auto replies = SearchByName(RequestKind::SearchEx);

  ASSERT_EQ(replies.count("Front Door"), 1u);
  EXPECT_EQ(replies.find("Front Door")->second.bytes, golden::FrontDoorReplyEx());

  ASSERT_EQ(replies.count("Decoder"), 1u);
  EXPECT_EQ(replies.find("Decoder")->second.bytes[20], 1);  // DHCP on

  // Reads the MAC text at offset 104 of an extended reply as a C string, so it relies on a NUL
  // inside the reply.
  auto macText = [&](const char* name) {
    const std::vector<std::uint8_t>& b = replies.find(name)->second.bytes;
    return std::string(reinterpret_cast<const char*>(&b[104]));
  };
  ASSERT_EQ(replies.count("Lower"), 1u);
  EXPECT_EQ(macText("Lower"), "00:1a:2b:0a:bc:de");
  ASSERT_EQ(replies.count("Dashes"), 1u);
  EXPECT_EQ(macText("Dashes"), "00-1A-2B-0A-BC-DF");
  ASSERT_EQ(replies.count("Wrong Command"), 1u);
  EXPECT_EQ(replies.find("Wrong Command")->second.bytes[12], 1);
  ASSERT_EQ(replies.count("Oversize"), 1u);
  EXPECT_EQ(replies.find("Oversize")->second.wireSize, 600u);

  // Twin and Slow NVR are of family new and Old DVR of family old, so none of them answers the
  // extended search; Silent never answers.
  for (const char* absent : {"Twin", "Old DVR", "Slow NVR", "Silent"}) EXPECT_EQ(replies.count(absent), 0u) << absent;
}

TEST_F(SimulatedNetwork, OldSearchReachesOnlyOldDevices) {
  // Front Door, of family new-both, does not answer here either; only Old DVR does.
  std::vector<ProbeReply> replies = Search(sim_->tool(), RequestKind::SearchOld);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(DottedText(replies[0].fromIp), "192.168.50.20");
  // Old DVR sits on seg0, so its reply must reach the seg0 tool address.
  EXPECT_EQ(replies[0].localAddress, kSeg0Tool);
  EXPECT_EQ(replies[0].bytes, golden::OldDvrReply());
}

// Stops the suite's shared simulator, and it must stay last for that reason. SIGTERM has to end it
// with status 0 and remove both named namespaces and the ready file.
TEST_F(SimulatedNetwork, StopRemovesEverything) {
  EXPECT_TRUE(Exists(NetnsPath(sim_->tool())));
  EXPECT_TRUE(Exists(NetnsPath(sim_->sw())));
  int status = sim_->Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sim_->Log();
  EXPECT_FALSE(Exists(NetnsPath(sim_->tool())));
  EXPECT_FALSE(Exists(NetnsPath(sim_->sw())));
  EXPECT_FALSE(Exists(sim_->readyFile()));
}

// Each test here starts its own simulator under a fresh prefix instead of using the shared one.
class SimulatorLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
  }
};

TEST_F(SimulatorLifecycle, ReplacesLeftoversAndRefusesASecondRun) {
  // The prefix is the tag plus the test process id modulo 100000, so runs that overlap get
  // different namespace names.
  std::string prefix = UniquePrefix("siml");
  // What a crashed run leaves: its named namespaces, empty here.
  ASSERT_EQ(std::system(("ip netns add " + prefix + "-tool && ip netns add " + prefix + "-sw").c_str()), 0);

  // A single device from the command line, with no configuration file.
  SimProcess sim(prefix, {"--device", "ip=192.168.1.20,name=Lone"});
  // Startup must succeed even though both namespaces already exist.
  ASSERT_TRUE(sim.WaitReady()) << sim.Log();
  std::vector<ProbeReply> replies = Search(sim.tool(), RequestKind::Search);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(DottedText(replies[0].fromIp), "192.168.1.20");

  // A second simulator with the same prefix must refuse to start: it exits non-zero, says "is
  // running" in its log, and leaves the first network answering.
  SimProcess second(prefix, {"--device", "ip=192.168.1.21"});
  int secondStatus = second.WaitExit();
  EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) != 0);
  EXPECT_NE(second.Log().find("is running"), std::string::npos) << second.Log();
  EXPECT_EQ(Search(sim.tool(), RequestKind::Search).size(), 1u) << "the running network was disturbed";

  // SIGINT must stop as cleanly as SIGTERM.
  int status = sim.Stop(SIGINT);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sim.Log();
  EXPECT_FALSE(Exists(NetnsPath(prefix + "-tool")));
  EXPECT_FALSE(Exists(NetnsPath(prefix + "-sw")));
}

TEST_F(SimulatorLifecycle, StopDuringBuildRemovesEverything) {
  std::string prefix = UniquePrefix("simc");
  // 400 devices, each in a named namespace from prefix-d0 on, make the build long enough to
  // interrupt partway.
  SimProcess sim(prefix, {"--device", "ip=10.1.0.1,count=400,mask=255.255.0.0", "--name-devices"});
  // Wait until building has visibly begun, then stop it.
  for (int i = 0; i < 2000 && !Exists(NetnsPath(prefix + "-d0")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int status = sim.Stop(SIGTERM);
  // Only a normal exit is required, not status 0.
  EXPECT_TRUE(WIFEXITED(status)) << sim.Log();
  // Checks the first, second and last device namespaces alongside the tool and switch namespaces.
  for (const char* suffix : {"-tool", "-sw", "-d0", "-d1", "-d399"}) {
    EXPECT_FALSE(Exists(NetnsPath(prefix + suffix))) << suffix << "\n" << sim.Log();
  }
}

}  // namespace
}  // namespace tessaly::sim
