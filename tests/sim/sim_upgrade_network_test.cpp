// Firmware streams to a running simulator, from its tool namespace as the
// program sends them: the replies and the record of what arrived, the
// reboot that really takes a device off the network (pings go unanswered,
// searches too) and brings it back with its web interface, the installation
// progress query, and the upgrade misbehaviours. Needs root.
#include <gtest/gtest.h>
#include <netinet/ip_icmp.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base64.h"
#include "sim/firmware_stream.h"
#include "tests/sim/netns_client.h"
#include "tests/sim/sim_process.h"
#include "upgrade/echo_packet.h"

namespace tessaly::sim {
namespace {

using namespace nettest;

constexpr std::uint32_t kTool = 0xC0A84664;  // 192.168.70.100
// How long Stream waits for each reply or close from the device; every WaitReadable call in Stream
// is given it.
constexpr std::uint32_t kReplyWaitMs = 1500;
// Matches the off_time of the rebooting devices below; waits for a device to come back allow this
// plus 3000 ms of margin.
constexpr std::uint32_t kOffMs = 1500;

// Every device reboots after kOffMs; the one that waits keeps answering 1 s.
const char kNetwork[] = R"({
  "segments": [{"name": "seg0", "tool": "192.168.70.100/24"}],
  "devices": [
    {"name": "Plain", "ip": "192.168.70.10", "type_code": 300, "off_time": 1500},
    {"name": "Waits", "ip": "192.168.70.11", "type_code": 260, "reboot_delay": 1000, "off_time": 1500},
    {"name": "Web", "ip": "192.168.70.12", "type_code": 220, "install_time": 1500, "off_time": 1500},
    {"name": "No Answer", "ip": "192.168.70.13", "type_code": 300, "upgrade_misbehave": ["no-answer"]},
    {"name": "Cut", "ip": "192.168.70.14", "type_code": 300, "upgrade_misbehave": ["cut"]},
    {"name": "No At", "ip": "192.168.70.15", "type_code": 300, "upgrade_misbehave": ["no-at"], "off_time": 1500},
    {"name": "Code", "ip": "192.168.70.16", "type_code": 40, "final_code": 7, "reboot_delay": 60000},
    {"name": "Gone", "ip": "192.168.70.17", "type_code": 300, "upgrade_misbehave": ["never-back"], "off_time": 500},
    {"name": "Library", "ip": "192.168.70.18", "type_code": 600}
  ]
})";

// The suite simulator's tool namespace, where every client runs.
std::string g_tool;

// Dotted text to a host-order address, the order Stream and Pings convert with htonl and compare
// against with ntohl.
std::uint32_t Ip(const char* text) {
  std::uint32_t ip = 0;
  ParseIpv4(text, ip);
  return ip;
}

// Deterministic package bytes: byte i is the low 8 bits of i*13+5, so the first bytes are 5, 18
// and 31.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
  return bytes;
}

// What a stream client saw.
struct StreamResult {
  bool connected = false;
  // Only the first recv of each reply is kept, at most 4096 bytes.
  std::string commandReply;
  bool packageSent = false;  // every byte of the package was accepted
  std::string finalReply;
  bool closed = false;  // the device closed (or reset) the connection
};

// True only when `fd` has data or an end of stream within `ms`; a timeout and a poll error both
// give false.
bool WaitReadable(int fd, std::uint32_t ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(ms)) > 0;
}

// The program's side of a stream, blocking, from inside the tool namespace.
StreamResult Stream(std::uint32_t ip, const std::string& package, bool lengthField) {
  StreamResult r;
  InNetns(g_tool, [&] {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(80);
    to.sin_addr.s_addr = htonl(ip);
    timeval wait{2, 0};
    // Bounds each blocking send at 2 s, so a device that stops reading ends the package loop
    // instead of hanging the test.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      close(fd);
      return;
    }
    r.connected = true;
    // For a 1000-byte package this is "CMD:UPGRADE MCTP/1.0 CS\n@1000@\nEND\n", the text the plain
    // test looks for in the record.
    const std::string command = "CMD:UPGRADE MCTP/1.0 CS\n@" + std::to_string(package.size()) + "@\nEND\n";
    send(fd, command.data(), command.size(), MSG_NOSIGNAL);
    char buf[4096];
    // No reply in time returns with commandReply empty and closed false, which is how the
    // no-answer device shows.
    if (!WaitReadable(fd, kReplyWaitMs)) {
      close(fd);
      return;
    }
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    // A recv of 0 or an error means the device closed or reset before answering, as the device
    // without streams does.
    if (n <= 0) {
      r.closed = true;
      close(fd);
      return;
    }
    r.commandReply.assign(buf, static_cast<std::size_t>(n));
    if (lengthField) {
      const std::uint32_t size = static_cast<std::uint32_t>(package.size());
      // The size, least significant byte first: 5000 is 0x1388, sent as 88 13 00 00, which the
      // record shows as "88130000".
      const char field[4] = {static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
                             static_cast<char>(size >> 24)};
      send(fd, field, sizeof field, MSG_NOSIGNAL);
    }
    std::size_t sent = 0;
    // Sends in pieces of at most 1280 bytes; a failed send, from a reset or the 2 s timeout, stops
    // the loop with packageSent false.
    while (sent < package.size()) {
      const ssize_t m =
          send(fd, package.data() + sent, std::min<std::size_t>(1280, package.size() - sent), MSG_NOSIGNAL);
      if (m <= 0) break;
      sent += static_cast<std::size_t>(m);
    }
    r.packageSent = sent == package.size();
    if (WaitReadable(fd, kReplyWaitMs)) {
      n = recv(fd, buf, sizeof buf, 0);
      if (n > 0) r.finalReply.assign(buf, static_cast<std::size_t>(n));
      // Closed when the final read got nothing, or when a second read within the wait sees end of
      // stream; if no final reply comes at all, closed stays false.
      r.closed = n <= 0 || (WaitReadable(fd, kReplyWaitMs) && recv(fd, buf, sizeof buf, 0) <= 0);
    }
    close(fd);
  });
  return r;
}

// One echo request from the tool namespace; true when `ip` answers within
// `waitMs`.
bool Pings(std::uint32_t ip, std::uint32_t waitMs = 500) {
  bool answered = false;
  InNetns(g_tool, [&] {
    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return;
    // The process id cut to 16 bits tags the request, so replies to other programs' echo requests
    // can be told apart.
    const std::uint16_t identifier = static_cast<std::uint16_t>(getpid());
    const auto request = BuildEchoRequest(identifier, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(ip);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const std::uint64_t start = EventLoop::NowMs();
    std::uint8_t buf[1024];
    // A raw ICMP socket receives every ICMP datagram, so reading goes on until a matching reply
    // from `ip` arrives or `waitMs` passes, each poll given only the time left.
    while (!answered && EventLoop::NowMs() - start < waitMs) {
      if (!WaitReadable(fd, static_cast<std::uint32_t>(waitMs - (EventLoop::NowMs() - start)))) break;
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      answered = n > 0 && ntohl(from.sin_addr.s_addr) == ip &&
                 CheckEchoReply(buf, static_cast<std::size_t>(n), identifier) == EchoReplyCheck::kMatch;
    }
    close(fd);
  });
  return answered;
}

// Waits until `ip` answers pings as `wanted` says; the time it took, or -1.
long WaitForPings(std::uint32_t ip, bool wanted, std::uint32_t limitMs) {
  // Each probe can take up to 300 ms, so the result has that granularity; it is the elapsed time
  // when a probe first agreed with `wanted`, and can be 0.
  const std::uint64_t start = EventLoop::NowMs();
  while (EventLoop::NowMs() - start < limitMs) {
    if (Pings(ip, 300) == wanted) return static_cast<long>(EventLoop::NowMs() - start);
  }
  return -1;
}

bool WebAnswers(std::uint32_t ip) {
  HttpResult r;
  InNetns(g_tool, [&] {
    r = HttpExchange(
        ip, 80,
        "GET /vb.htm?paratest=authority HTTP/1.1\r\nAuthorization: Basic " + Base64Encode("admin:admin") + "\r\n\r\n",
        1000);
  });
  // True when the response holds "200 OK"; a refused or timed-out exchange gives bytes without it,
  // which the checks on a device that is off rely on.
  return r.bytes.find("200 OK") != std::string::npos;
}

int ReportedProgress(std::uint32_t ip) {
  HttpResult r;
  InNetns(g_tool, [&] {
    r = HttpExchange(ip, 80,
                     "GET /vb.htm?setuser=admin&upgradeprocess HTTP/1.1\r\nAuthorization: Basic " +
                         Base64Encode("admin:admin") + "\r\n\r\n",
                     1000);
  });
  // Reads the number after "process=" (8 characters); -1 when the reply lacks it, as when the
  // device is off, so callers can skip such polls.
  const std::size_t at = r.bytes.find("process=");
  return at == std::string::npos ? -1 : std::atoi(r.bytes.c_str() + at + 8);
}

class SimUpgradeNetworkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without root the simulator is not started; SetUp then skips every test.
    if (geteuid() != 0) return;
    // The simulator writes its stream record lines here, read back by RecordOf.
    recordPath_ = TempDir() + "/record.jsonl";
    ready_ = StartSuiteSimulator("sup", kNetwork, sim_, configPath_, {"--record", recordPath_});
    // The free helpers read the tool namespace from g_tool, so it has to be set before any test
    // calls them.
    if (sim_ != nullptr) g_tool = sim_->tool();
  }
  static void TearDownTestSuite() {
    StopSuiteSimulator(sim_, configPath_);
    unlink(recordPath_.c_str());
    // Removes the record file, then its folder, taken as everything before the last '/'.
    rmdir(recordPath_.substr(0, recordPath_.rfind('/')).c_str());
  }
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    // On a failed start the simulator's log, if any, explains why.
    ASSERT_TRUE(ready_) << (sim_ ? sim_->Log() : "");
  }
  void TearDown() override {
    if (HasFailure() && sim_ != nullptr) std::cerr << sim_->Log();
  }
  // The record lines of the device at `ip`, in order.
  static std::vector<std::string> RecordOf(const char* ip) {
    std::vector<std::string> lines;
    std::ifstream in(recordPath_);
    for (std::string line; std::getline(in, line);) {
      if (line.find("\"ip\": \"" + std::string(ip) + "\"") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  static SimProcess* sim_;
  static bool ready_;
  static std::string configPath_;
  static std::string recordPath_;
};

SimProcess* SimUpgradeNetworkTest::sim_ = nullptr;
bool SimUpgradeNetworkTest::ready_ = false;
std::string SimUpgradeNetworkTest::configPath_;
std::string SimUpgradeNetworkTest::recordPath_;

TEST_F(SimUpgradeNetworkTest, PlainStreamIsAnsweredRecordedAndTheDeviceRebootsForReal) {
  const std::uint32_t ip = Ip("192.168.70.10");
  // The device is up before the stream, so the silence afterwards is the reboot and not a dead
  // device.
  ASSERT_TRUE(Pings(ip));
  const StreamResult r = Stream(ip, Pattern(1000), false);
  ASSERT_TRUE(r.connected);
  EXPECT_EQ(r.commandReply, kStreamCommandReply);
  EXPECT_TRUE(r.packageSent);
  EXPECT_EQ(r.finalReply, "@0@\n");

  const std::vector<std::string> record = RecordOf("192.168.70.10");
  ASSERT_EQ(record.size(), 1u);
  EXPECT_NE(record[0].find("\"command\": \"CMD:UPGRADE MCTP/1.0 CS\\n@1000@\\nEND\\n\""), std::string::npos)
      << record[0];
  // null because this stream sent no length field.
  EXPECT_NE(record[0].find("\"length_field\": null"), std::string::npos);
  EXPECT_NE(record[0].find("\"received\": 1000,"), std::string::npos);
  EXPECT_NE(record[0].find("\"end\": \"complete\""), std::string::npos);

  // Off at once: no pings, no web, no search answer; back after the off time.
  EXPECT_GE(WaitForPings(ip, false, 2000), 0);
  EXPECT_FALSE(WebAnswers(ip));
  // Search replies are gathered while the device is off; none may come from it.
  for (const ProbeReply& reply : Search(g_tool, RequestKind::Search)) EXPECT_NE(reply.fromIp, ip);
  // Allows the 1500 ms off time plus 3000 ms of margin.
  EXPECT_GE(WaitForPings(ip, true, kOffMs + 3000), 0);
  EXPECT_TRUE(WebAnswers(ip));
}

TEST_F(SimUpgradeNetworkTest, SizedStreamTakesTheLengthFieldAndTheDeviceAnswersAWhileBeforeItDropsOff) {
  const std::uint32_t ip = Ip("192.168.70.11");
  // With the length field on, the four size bytes go between the command reply and the package.
  const StreamResult r = Stream(ip, Pattern(5000), true);
  EXPECT_TRUE(r.packageSent);
  EXPECT_EQ(r.finalReply, kSizedFinalReply);
  const std::vector<std::string> record = RecordOf("192.168.70.11");
  ASSERT_EQ(record.size(), 1u);
  EXPECT_NE(record[0].find("\"length_field\": \"88130000\""), std::string::npos) << record[0];
  EXPECT_NE(record[0].find("\"received\": 5000,"), std::string::npos);
  // A reboot_delay of 1000 ms keeps this device answering for a second after its final reply, so a
  // ping right away still succeeds.
  EXPECT_TRUE(Pings(ip)) << "still up right after its final reply";
  const long offAfter = WaitForPings(ip, false, 3000);
  EXPECT_GE(offAfter, 0);
  EXPECT_GE(WaitForPings(ip, true, kOffMs + 3000), 0);
}

TEST_F(SimUpgradeNetworkTest, WebTrackedDeviceReportsItsInstallationThenReboots) {
  const std::uint32_t ip = Ip("192.168.70.12");
  // Before any stream the progress query already answers 0.
  EXPECT_EQ(ReportedProgress(ip), 0);
  ASSERT_TRUE(Stream(ip, Pattern(3000), true).packageSent);
  std::vector<int> seen;
  // Polls at most 40 times, about 100 ms apart, and stops once 100 is seen; -1 results are left
  // out so the order check sees only reported values.
  for (int i = 0; i < 40 && (seen.empty() || seen.back() < 100); ++i) {
    const int p = ReportedProgress(ip);
    if (p >= 0) seen.push_back(p);
    ::usleep(100 * 1000);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
  EXPECT_GE(WaitForPings(ip, false, 3000), 0) << "reboots once installed";
  EXPECT_GE(WaitForPings(ip, true, kOffMs + 3000), 0);
}

TEST_F(SimUpgradeNetworkTest, UpgradeMisbehaviours) {
  {
    // no-answer: the connection is accepted but the command never gets a reply, and the device
    // keeps it open through the wait.
    const StreamResult r = Stream(Ip("192.168.70.13"), Pattern(1000), false);
    EXPECT_TRUE(r.connected);
    EXPECT_TRUE(r.commandReply.empty()) << "no answer to the command";
    EXPECT_FALSE(r.closed);
  }
  {
    // Large enough that the reset arrives while the package is still going.
    const StreamResult r = Stream(Ip("192.168.70.14"), Pattern(8 * 1024 * 1024), false);
    EXPECT_EQ(r.commandReply, kStreamCommandReply);
    // The reset arrives mid-package, so a send fails before every byte goes.
    EXPECT_FALSE(r.packageSent);
    const std::vector<std::string> record = RecordOf("192.168.70.14");
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find("\"end\": \"cut\""), std::string::npos) << record[0];
  }
  {
    // no-at: a final reply comes, but without any '@'.
    const StreamResult r = Stream(Ip("192.168.70.15"), Pattern(100), false);
    EXPECT_TRUE(r.packageSent);
    EXPECT_FALSE(r.finalReply.empty());
    EXPECT_EQ(r.finalReply.find('@'), std::string::npos);
  }
  {
    const StreamResult r = Stream(Ip("192.168.70.16"), Pattern(100), false);
    // The final_code of 7 shows as the number between the '@' signs.
    EXPECT_EQ(r.finalReply, "@7@\n");
  }
  {
    const std::uint32_t ip = Ip("192.168.70.17");
    // never-back: goes off after the stream and stays off for 2500 ms, well past its 500 ms off
    // time.
    EXPECT_TRUE(Stream(ip, Pattern(100), false).packageSent);
    EXPECT_GE(WaitForPings(ip, false, 2000), 0);
    EXPECT_EQ(WaitForPings(ip, true, 2500), -1) << "never comes back";
  }
}

TEST_F(SimUpgradeNetworkTest, ABadCommandOrADeviceWithoutStreamsClosesTheConnection) {
  HttpResult bad;
  // A malformed upgrade command: the device closes without sending a byte.
  InNetns(g_tool, [&] { bad = HttpExchange(Ip("192.168.70.10"), 80, "CMD:UPGRADE now please\n", 1500); });
  EXPECT_TRUE(bad.connected);
  EXPECT_TRUE(bad.closedByPeer);
  EXPECT_TRUE(bad.bytes.empty());
  // The device of type 600 takes no streams and closes before any command reply, while still
  // serving HTTP on port 80.
  const StreamResult library = Stream(Ip("192.168.70.18"), Pattern(100), false);
  EXPECT_TRUE(library.connected);
  EXPECT_TRUE(library.closed);
  EXPECT_TRUE(library.commandReply.empty());
  // HTTP on the same port is untouched.
  EXPECT_TRUE(WebAnswers(Ip("192.168.70.18")));
}

}  // namespace
}  // namespace tessaly::sim
