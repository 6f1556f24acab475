// The upgrade engine and its five transports against the device simulator
// (networks/upgrade_engine.json), in this process, with the waits shortened
// through the engine's timing: the bytes each stream kind puts on the wire
// as the devices recorded them, each transport to its end, the results the
// devices can provoke (the stream codes, the device SDK and KEL libraries'
// outcomes with their messages), the stop of a running worker, and the two
// reachability probes.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <bcrypt.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/engine_recorders_win.h"
#include "upgrade/library_transports_win.h"
#include "upgrade/reachability_probe_win.h"
#include "upgrade/stream_protocol.h"
#include "upgrade/upgrade_engine_win.h"

namespace {

using tessaly::UpgradeTransportKind;

// The returned pointer is kept only so that registration runs during static initialization; Google
// Test owns the environment and runs its SetUp before the first test of the program.
const auto* const kLibraries = ::testing::AddGlobalTestEnvironment(new tessaly::e2e::DeviceLibrariesEnvironment);

// A sink that records the calls of the worker thread.
class RecordingSink : public tessaly::UpgradeSink {
 public:
  void UpgradeStarted() override {
    std::lock_guard<std::mutex> lock(m_lock);
    ++started;
  }
  // Notifying here and in Finish is what wakes WaitFor; the other callbacks do not notify, so a
  // predicate on their fields is only rechecked when progress or an outcome arrives, or at the
  // timeout.
  void ShowProgress(int percent) override {
    std::lock_guard<std::mutex> lock(m_lock);
    shown.push_back(percent);
    m_changed.notify_all();
  }
  void Finish(const tessaly::UpgradeOutcome& outcome) override {
    std::lock_guard<std::mutex> lock(m_lock);
    outcomes.push_back(outcome);
    m_changed.notify_all();
  }
  void LoginAnswered(bool accepted) override {
    std::lock_guard<std::mutex> lock(m_lock);
    loginAnswers.push_back(accepted);
  }
  // Records which bar value preceded each return to the idle look, or -1 when no progress had been
  // shown yet; the KEL tests expect 100 there.
  void ShowIdleProgress() override {
    std::lock_guard<std::mutex> lock(m_lock);
    ++idleLooks;
    idleAfter.push_back(shown.empty() ? -1 : shown.back());
  }
  // Waits until `done` holds (called under the lock) or `ms` pass.
  template <typename Done>
  bool WaitFor(Done done, int ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done(); });
  }
  // Returns a copy taken under the lock, so the caller can iterate while the worker keeps
  // appending.
  std::vector<int> Shown() {
    std::lock_guard<std::mutex> lock(m_lock);
    return shown;
  }
  // Counts only started, progress and outcome calls; for example, 1 start, 3 progress values and 1
  // outcome give 5. The stop tests compare two readings 300 ms apart to show the worker reported
  // nothing after its outcome.
  std::size_t Calls() {
    std::lock_guard<std::mutex> lock(m_lock);
    return started + shown.size() + outcomes.size();
  }

  // These fields are written only by the callbacks above, under m_lock.
  int started = 0;
  std::vector<int> shown;
  std::vector<tessaly::UpgradeOutcome> outcomes;
  std::vector<bool> loginAnswers;
  int idleLooks = 0;
  std::vector<int> idleAfter;  // the value shown before each return to the idle look

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
};

// Byte i is (i * 31 + 7) mod 256: 7, 38, 69 and so on, so byte 9 is 286 & 255 = 30. Because 31 is
// odd, the sequence covers all 256 values every 256 bytes, so a dropped, repeated or shifted chunk
// changes the digest the device records.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  return bytes;
}

// Hashes with the Windows CNG API: open the SHA-256 provider, hash the whole buffer in one call,
// finish into the 32-byte digest, then release both handles. The lower-case hex is compared
// against the simulator's "sha256" field.
std::string Sha256Hex(const std::string& bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  ::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  ::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
  ::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()),
                   0);
  ::BCryptFinishHash(hash, digest, sizeof digest, 0);
  ::BCryptDestroyHash(hash);
  ::BCryptCloseAlgorithmProvider(algorithm, 0);
  // Each byte gives two characters, high nibble first: 0x3c becomes "3c", so the 32-byte digest
  // yields 64 characters.
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// A package file in the temporary folder, removed with the object.
class Package {
 public:
  // GetTempFileNameW with a unique value of 0 creates an empty file under a fresh name.
  // CREATE_ALWAYS then truncates it and writes the bytes, so an empty string leaves a zero-length
  // file for the empty-package cases.
  explicit Package(const std::string& bytes) : bytes_(bytes) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    wchar_t name[MAX_PATH];
    ::GetTempFileNameW(folder, L"pkg", 0, name);
    path_ = name;
    const HANDLE file = ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes_.data(), static_cast<DWORD>(bytes_.size()), &written, nullptr);
    ::CloseHandle(file);
  }
  // Only the created file is deleted; tests that append ".missing" or ".x" to path() name a file
  // that never existed.
  ~Package() { ::DeleteFileW(path_.c_str()); }
  const std::wstring& path() const { return path_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::wstring path_;
};

// The simulator's record lines of the device at `ip`.
std::vector<std::string> RecordOf(const std::string& ip) {
  std::vector<std::string> lines;
  const char* unixPath = std::getenv("TESSALY_SIM_RECORD");
  if (unixPath == nullptr) return lines;
  std::string path = std::string("Z:") + unixPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"ip\": \"" + ip + "\"") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Applied to the engine in SetUp before any Start; single tests then raise giveUpMs or
// kelConnectLimitMs on top of these values.
tessaly::UpgradeTiming ShortTiming() {
  tessaly::UpgradeTiming t;
  t.connectTimeoutMs = 3000;
  t.socketTimeoutMs = 1500;
  t.graceMs = 300;
  t.probePassMs = 200;
  t.reachedHoldMs = 300;
  t.finishHoldMs = 100;
  t.pollIntervalMs = 200;
  t.giveUpMs = 2500;
  return t;
}

// Every job logs in as admin/admin. The port defaults to "80"; the refused-port case passes "81"
// to the same device.
tessaly::UpgradeJob Job(const std::string& ip, int typeCode, const std::wstring& path, const std::string& port = "80") {
  tessaly::UpgradeJob job;
  job.deviceIp = ip;
  job.devicePort = port;
  job.typeCode = typeCode;
  job.packagePath = path;
  job.userName = "admin";
  job.password = "admin";
  return job;
}

// Run gives up after this long and reports -999.
constexpr int kOutcomeWaitMs = 60000;

class UpgradeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("TESSALY_SIM_RECORD"), nullptr) << "run through run-e2e.sh";
    engine.m_timing = ShortTiming();
  }
  // Runs `job` to its end; the outcome's result, or -999 when it did not end.
  int Run(const tessaly::UpgradeJob& job) {
    sink = std::make_shared<RecordingSink>();
    if (!engine.Start(tessaly::ChooseUpgradeTransport(job.typeCode), job, sink)) return -998;
    if (!sink->WaitFor([&] { return !sink->outcomes.empty(); }, kOutcomeWaitMs)) return -999;
    return sink->outcomes.front().result;
  }

  UpgradeEngine engine;
  std::shared_ptr<RecordingSink> sink;
};

TEST_F(UpgradeEngineTest, PlainStreamBytesAsTheDeviceRecordedThem) {
  const Package package(Pattern(1000));
  EXPECT_EQ(Run(Job("192.168.1.10", 300, package.path())), tessaly::kStreamOk);
  EXPECT_EQ(sink->started, 1);
  const std::vector<std::string> record = RecordOf("192.168.1.10");
  ASSERT_EQ(record.size(), 1u);
  EXPECT_NE(record[0].find("\"command\": \"CMD:UPGRADE MCTP/1.0 CS\\n@1000@\\nEND\\n\""), std::string::npos)
      << record[0];
  EXPECT_NE(record[0].find("\"length_field\": null"), std::string::npos) << record[0];
  EXPECT_NE(record[0].find("\"received\": 1000,"), std::string::npos) << record[0];
  EXPECT_NE(record[0].find("\"extra\": 0,"), std::string::npos) << record[0];
  // The digest matching the package's own bytes shows the device received exactly the file, with
  // nothing lost or reordered.
  EXPECT_NE(record[0].find("\"sha256\": \"" + Sha256Hex(package.bytes()) + "\""), std::string::npos) << record[0];
  const std::vector<int> shown = sink->Shown();
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  ASSERT_FALSE(shown.empty());
  // Sortedness checks that the bar never moves backwards across the upload and the phases after
  // it.
  EXPECT_EQ(shown.front(), 50) << "one chunk: the upload's half at once";
  EXPECT_EQ(shown.back(), 100);
}

TEST_F(UpgradeEngineTest, LengthFieldIsE8030000AndProgressComesFromTheDevice) {
  const Package package(Pattern(1000));
  EXPECT_EQ(Run(Job("192.168.1.11", 220, package.path())), tessaly::kStreamOk);
  const std::vector<std::string> record = RecordOf("192.168.1.11");
  ASSERT_EQ(record.size(), 1u);
  EXPECT_NE(record[0].find("@1000@"), std::string::npos) << record[0];
  // e8030000 is 1000 written as a four-byte little-endian integer (0x000003E8), which matches the
  // package size.
  EXPECT_NE(record[0].find("\"length_field\": \"e8030000\""), std::string::npos) << record[0];
  EXPECT_NE(record[0].find("\"sha256\": \"" + Sha256Hex(package.bytes()) + "\""), std::string::npos) << record[0];
  const std::vector<int> shown = sink->Shown();
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_GE(std::count_if(shown.begin(), shown.end(), [](int v) { return v > 50 && v < 100; }), 1)
      << "installation values between the upload and the end";
  EXPECT_EQ(shown.back(), 100);
}

TEST_F(UpgradeEngineTest, PingWaitsFollowTheDeviceUntilItDropsOff) {
  // Each pass builds its own 300000-byte package, which is large enough that the upload spans
  // several chunks before the waits begin.
  for (const auto& [ip, type] : {std::pair<const char*, int>{"192.168.1.12", 260}, {"192.168.1.13", 50}}) {
    const Package package(Pattern(300000));
    EXPECT_EQ(Run(Job(ip, type, package.path())), tessaly::kStreamOk) << ip;
    const std::vector<int> shown = sink->Shown();
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ip;
    EXPECT_GE(std::count_if(shown.begin(), shown.end(), [](int v) { return v > 50 && v < 100; }), 1)
        << ip << ": passes while the device still answered";
    EXPECT_EQ(shown.back(), 100) << ip;
    const std::vector<std::string> record = RecordOf(ip);
    ASSERT_EQ(record.size(), 1u) << ip;
    EXPECT_NE(record[0].find("\"received\": 300000,"), std::string::npos) << record[0];
  }
}

// The cases run one after another on the same engine, so each must deliver its outcome before the
// next Start can be accepted.
TEST_F(UpgradeEngineTest, ResultCodesTheDevicesProvoke) {
  const Package small(Pattern(2000));
  const Package large(Pattern(4 * 1024 * 1024));
  const Package empty("");
  struct Case {
    const char* name;
    tessaly::UpgradeJob job;
    int result;
  } cases[] = {
      {"missing package", Job("192.168.1.24", 300, small.path() + L".missing"), tessaly::kStreamFileUnreadable},
      {"empty package", Job("192.168.1.24", 300, empty.path()), tessaly::kStreamFileEmpty},
      {"unknown name", Job("no-such-device.invalid", 300, small.path()), tessaly::kStreamLookupFailed},
      {"refused port", Job("192.168.1.24", 300, small.path(), "81"), tessaly::kStreamConnectFailed},
      {"no answer to the command", Job("192.168.1.14", 300, small.path()), tessaly::kStreamNoCommandReply},
      {"connection cut mid-stream", Job("192.168.1.15", 300, large.path()), tessaly::kStreamChunkNotSent},
      {"final reply without @", Job("192.168.1.16", 300, small.path()), tessaly::kStreamBadFinalReply},
      {"final reply with a code", Job("192.168.1.17", 300, small.path()), 7},
      {"device that keeps answering", Job("192.168.1.18", 50, small.path()), tessaly::kStreamDeviceKeptAnswering},
      {"progress that never reaches 100", Job("192.168.1.19", 220, small.path()), tessaly::kStreamProgressStalled},
      {"progress from a device that vanished", Job("192.168.1.23", 220, small.path()), tessaly::kStreamProgressStalled},
      {"progress that jumps past 100", Job("192.168.1.20", 220, small.path()), tessaly::kStreamOk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.job), c.result) << c.name;
    // Skipped when no outcome arrived (the EXPECT above has already failed) or on success; every
    // failure case must show the same message and a full reset.
    if (sink->outcomes.empty() || c.result == tessaly::kStreamOk) continue;
    const tessaly::UpgradeOutcome& outcome = sink->outcomes.front();
    EXPECT_EQ(outcome.message, L"Upload file failed!") << c.name;
    EXPECT_TRUE(outcome.reset.barToZero && outcome.reset.clearUpgrading && outcome.reset.clearBusy) << c.name;
  }
  EXPECT_TRUE(RecordOf("192.168.1.24").empty()) << "nothing reached the device that refused or was never reached";
}

TEST_F(UpgradeEngineTest, StopEndsAnUploadAtTheNextChunkAndNothingIsReportedAfterwards) {
  for (const auto& [ip, type] : {std::pair<const char*, int>{"192.168.1.21", 220}, {"192.168.1.25", 300}}) {
    const Package package(Pattern(1024 * 1024));
    sink = std::make_shared<RecordingSink>();
    ASSERT_TRUE(engine.Start(tessaly::ChooseUpgradeTransport(type), Job(ip, type, package.path()), sink));
    // Waiting for a value of at least 2 ensures the upload is under way before Stop is called.
    ASSERT_TRUE(sink->WaitFor([&] { return !sink->shown.empty() && sink->shown.back() >= 2; }, 20000)) << ip;
    const auto before = std::chrono::steady_clock::now();
    // Stop must return true within its 2000 ms limit and in practice take under 1000 ms; the
    // outcome is then kStreamStopped, and no further calls arrive.
    EXPECT_TRUE(engine.Stop(2000)) << ip << ": the worker ended by itself";
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
    EXPECT_LT(tookMs, 1000) << ip;
    ASSERT_EQ(sink->outcomes.size(), 1u) << ip;
    EXPECT_EQ(sink->outcomes.front().result, tessaly::kStreamStopped) << ip;
    const std::size_t calls = sink->Calls();
    ::Sleep(300);
    EXPECT_EQ(sink->Calls(), calls) << ip;
    // The device saw the stream end before the whole package. The slow
    // reader sees the end only once it has read, at its rate, what the
    // sockets held (about 2 s of it).
    bool recorded = false;
    // The check polls up to 100 times at 50 ms, about 5 s in total; the comma operator sleeps
    // after each failed check.
    for (int i = 0; i < 100 && !recorded; ++i, ::Sleep(50)) recorded = !RecordOf(ip).empty();
    ASSERT_TRUE(recorded) << ip;
    EXPECT_NE(RecordOf(ip)[0].find("\"end\": \"closed early\""), std::string::npos) << RecordOf(ip)[0];
  }
}

TEST_F(UpgradeEngineTest, StopEndsProgressPollingAndPingWaits) {
  const Package package(Pattern(1000));
  struct Case {
    const char* ip;
    int type;
  } cases[] = {{"192.168.1.19", 220}, {"192.168.1.22", 300}};
  // Raised so that the waits cannot give up by themselves before Stop ends them.
  engine.m_timing.giveUpMs = 60000;
  for (const Case& c : cases) {
    sink = std::make_shared<RecordingSink>();
    ASSERT_TRUE(engine.Start(tessaly::ChooseUpgradeTransport(c.type), Job(c.ip, c.type, package.path()), sink));
    // Past the upload and into the wait.
    ASSERT_TRUE(sink->WaitFor([&] { return !sink->shown.empty() && sink->shown.back() > 52; }, 20000)) << c.ip;
    if (c.type == 300) {
      // The come-back wait has begun: the device dropped off, and neither
      // probe reaches it any more.
      ProbeClock clock;
      clock.Start();
      EchoResult result;
      // The ProbeClock is started before PingRaw, as ProbeTest also does in SetUp.
      EXPECT_EQ(PingRaw(result, c.ip, clock), 0);
      EXPECT_EQ(PingIcmpApi(c.ip), 0);
    }
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(engine.Stop(2000)) << c.ip;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count(),
              1600)
        << c.ip;
    ASSERT_EQ(sink->outcomes.size(), 1u);
    EXPECT_EQ(sink->outcomes.front().result, tessaly::kStreamStopped) << c.ip;
  }
}

TEST_F(UpgradeEngineTest, ASecondUpgradeStartsOnceTheFirstHasEnded) {
  const Package package(Pattern(1000));
  auto first = std::make_shared<RecordingSink>();
  ASSERT_TRUE(engine.Start(UpgradeTransportKind::kPlainStream, Job("192.168.1.14", 300, package.path()), first));
  auto second = std::make_shared<RecordingSink>();
  EXPECT_FALSE(engine.Start(UpgradeTransportKind::kPlainStream, Job("192.168.1.24", 300, package.path()), second))
      << "one worker at a time";
  ASSERT_TRUE(first->WaitFor([&] { return !first->outcomes.empty(); }, kOutcomeWaitMs));
  EXPECT_TRUE(
      engine.Start(UpgradeTransportKind::kPlainStream, Job("192.168.1.24", 300, package.path() + L".x"), second));
  EXPECT_TRUE(second->WaitFor([&] { return !second->outcomes.empty(); }, kOutcomeWaitMs));
}

// The device SDK and KEL transports on the real libraries, registered as a
// console front end registers them.
class LibraryTransportTest : public UpgradeEngineTest {
 protected:
  void SetUp() override {
    UpgradeEngineTest::SetUp();
    // The returned connections are kept so that the KEL test can see whether the server handle
    // stays open between runs.
    connections = RegisterDeviceLibraryTransports(engine, UpgradeLibraryCalls{});
  }
  const tessaly::UpgradeOutcome& Outcome() { return sink->outcomes.front(); }
  static long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }

  std::shared_ptr<LibraryConnections> connections;
};

TEST_F(LibraryTransportTest, DeviceSdkUpgradeWithInstallationReports) {
  const Package package(Pattern(64 * 1024));
  EXPECT_EQ(Run(Job("192.168.1.40", 850, package.path())), kLibraryUpgradeOk);
  // Exactly one login answer, accepted, and one start mark the device SDK's path through login
  // into the upgrade.
  EXPECT_EQ(sink->loginAnswers, std::vector<bool>{true});
  EXPECT_EQ(sink->started, 1);
  const std::vector<int> shown = sink->Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](int v) { return v > 50 && v < 100; })) << "installation";
  EXPECT_EQ(shown.back(), 100);
  EXPECT_EQ(Outcome().message, L"");
  EXPECT_TRUE(Outcome().reset.clearPathAndPassword && Outcome().reset.clearBusy && Outcome().reset.clearUpgrading);
  EXPECT_FALSE(Outcome().reset.barToZero) << "the bar stays at 100";
}

TEST_F(LibraryTransportTest, DeviceSdkFailuresAndTheirMessages) {
  const Package package(Pattern(64 * 1024));
  const Package empty("");
  struct Case {
    const char* name;
    const char* ip;
    const Package* package;
    int result;
    const wchar_t* message;
    bool loginAccepted;
  } cases[] = {
      {"refused login", "192.168.1.41", &package, kSdkLoginRefused, L"Password error!", false},
      {"connection lost before the first event", "192.168.1.42", &package, kSdkConnectionLost, L"Connect fail!", true},
      {"installation failed", "192.168.1.43", &package, kSdkUpgradeFailed, L"Upgrade fail!", true},
      {"package the library refuses at once", "192.168.1.43", &empty, kSdkUpgradeRefused, L"Upgrade fail!", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(Job(c.ip, 600, c.package->path())), c.result) << c.name;
    ASSERT_EQ(sink->outcomes.size(), 1u) << c.name;
    EXPECT_EQ(Outcome().message, c.message) << c.name;
    EXPECT_EQ(sink->loginAnswers, std::vector<bool>{c.loginAccepted}) << c.name;
    const tessaly::PanelReset& reset = Outcome().reset;
    EXPECT_TRUE(reset.clearBusy && reset.clearUpgrading) << c.name;
    // A refused login clears only the password and never reports a start; the other failures clear
    // both fields, and all but a lost connection also return the bar to zero.
    if (c.result == kSdkLoginRefused) {
      EXPECT_TRUE(reset.clearPassword && !reset.clearPathAndPassword) << "the path stays";
      EXPECT_EQ(sink->started, 0);
    } else {
      EXPECT_TRUE(reset.clearPathAndPassword) << c.name;
      EXPECT_EQ(reset.barToZero, c.result != kSdkConnectionLost) << c.name;
    }
  }
}

TEST_F(LibraryTransportTest, StopDuringADeviceSdkUpgradeEndsItAtOnce) {
  const Package package(Pattern(1024 * 1024));
  sink = std::make_shared<RecordingSink>();
  ASSERT_TRUE(engine.Start(UpgradeTransportKind::kDeviceSdk, Job("192.168.1.44", 600, package.path()), sink));
  // Stop is called only after the library has reported some progress.
  ASSERT_TRUE(sink->WaitFor([&] { return !sink->shown.empty() && sink->shown.back() > 0; }, 20000));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(engine.Stop(2000)) << "the worker ended by itself";
  EXPECT_LT(MsSince(before), 1500);
  ASSERT_EQ(sink->outcomes.size(), 1u);
  EXPECT_EQ(Outcome().result, kLibraryStopped);
  EXPECT_EQ(Outcome().message, L"");
}

TEST_F(LibraryTransportTest, KelUpdateReturnsTheBarToItsIdleLookAndKeepsTheServer) {
  const Package package(Pattern(64 * 1024));
  EXPECT_EQ(Run(Job("192.168.1.60", 150, package.path())), kLibraryUpgradeOk);
  // The reset here clears nothing, so the upgrade request and the fields remain after a KEL
  // update.
  EXPECT_EQ(sink->started, 0) << "a KEL update does not mark the device upgrading";
  const std::vector<int> shown = sink->Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_EQ(shown.back(), 100);
  ASSERT_GE(sink->idleLooks, 1);
  EXPECT_EQ(sink->idleAfter.back(), 100);
  EXPECT_EQ(Outcome().message, L"");
  const tessaly::PanelReset& reset = Outcome().reset;
  EXPECT_FALSE(reset.clearBusy || reset.clearPathAndPassword || reset.clearPath || reset.barToZero)
      << "the request and the fields stay";
  EXPECT_NE(connections->KelServer(), kNoDevLibHandle) << "left open until the next KEL upgrade";

  // The next one closes it first; this device refuses the account.
  const auto start = std::chrono::steady_clock::now();
  // The second KEL run must close the server the first run left open; the KelServer check after it
  // confirms the handle was released.
  EXPECT_EQ(Run(Job("192.168.1.61", 150, package.path())), kKelConnectCutShort);
  EXPECT_LT(MsSince(start), 10000) << "a refused account ends the wait at once";
  EXPECT_EQ(Outcome().message, L"\u5BC6\u7801\u9519\u8BEF");
  EXPECT_EQ(connections->KelServer(), kNoDevLibHandle);
}

TEST_F(LibraryTransportTest, KelFailuresAndThePathBound) {
  const Package package(Pattern(64 * 1024));
  EXPECT_EQ(Run(Job("192.168.1.64", 150, package.path())), kKelUpdateFailed);
  EXPECT_EQ(Outcome().message, L"Upgrade failed!");
  EXPECT_TRUE(Outcome().reset.barToZero && Outcome().reset.clearBusy && Outcome().reset.clearPathAndPassword);
  EXPECT_EQ(sink->idleAfter.size(), 1u) << "the end record returns the bar to its idle look first";

  // The path is 3 + 255 + 4 = 262 characters, just over the 260 the message names.
  const std::wstring tooLong = L"C:\\" + std::wstring(255, L'p') + L".bin";
  EXPECT_EQ(Run(Job("192.168.1.60", 150, tooLong)), kKelPathTooLong);
  EXPECT_EQ(Outcome().message, L"The package path is longer than 260 characters!");
  // kMessageFirst together with clearPath (but not the password) is the reset expected for this
  // path-length rejection.
  EXPECT_EQ(Outcome().order, tessaly::MessageOrder::kMessageFirst);
  EXPECT_TRUE(Outcome().reset.clearPath && Outcome().reset.clearBusy && !Outcome().reset.clearPathAndPassword);
}

TEST_F(LibraryTransportTest, KelConnectIsBoundedAndAStopEndsIt) {
  const Package package(Pattern(1000));
  // With a 1000 ms limit, the run must last at least about that long (900 ms allows for timer
  // slack) but well under 5 s.
  engine.m_timing.kelConnectLimitMs = 1000;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(Job("192.168.1.65", 150, package.path())), kKelConnectCutShort);
  EXPECT_GE(MsSince(start), 900);
  EXPECT_LT(MsSince(start), 5000) << "the bound, not the library's own 10 s";

  // The default limit is restored, and Stop follows Start at once, so the stop lands during the
  // connect.
  engine.m_timing.kelConnectLimitMs = tessaly::kKelConnectLimitMs;
  sink = std::make_shared<RecordingSink>();
  ASSERT_TRUE(engine.Start(UpgradeTransportKind::kKel, Job("192.168.1.65", 150, package.path()), sink));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(engine.Stop(2000)) << "the worker lets the connect thread go and ends by itself";
  EXPECT_LT(MsSince(before), 2000);
  ASSERT_EQ(sink->outcomes.size(), 1u);
  EXPECT_EQ(Outcome().result, kLibraryStopped);
  EXPECT_EQ(Outcome().message, L"");
}

class ProbeTest : public ::testing::Test {
 protected:
  // Every probe test passes this already-started clock to PingRaw.
  void SetUp() override { clock.Start(); }
  ProbeClock clock;
};

TEST_F(ProbeTest, BothProbesSeeALiveDevice) {
  EXPECT_EQ(PingIcmpApi("192.168.1.24"), 1);
  EchoResult result;
  ASSERT_EQ(PingRaw(result, "192.168.1.24", clock), 1);
  IN_ADDR expected{};
  ::inet_pton(AF_INET, "192.168.1.24", &expected);
  // The address is compared as the network-order value inet_pton produces.
  EXPECT_EQ(result.address, expected.S_un.S_addr);
  EXPECT_GE(result.roundTripMs, 0);
  EXPECT_LT(result.roundTripMs, 1000);
}

TEST_F(ProbeTest, ANameIsResolvedFirstAndTheProbeSkipsItsOwnLoopedBackRequest) {
  // On loopback the raw socket first hands back the request itself.
  EchoResult result;
  EXPECT_EQ(PingRaw(result, "localhost", clock), 1);
  EXPECT_EQ(PingIcmpApi("localhost"), 1);
}

TEST_F(ProbeTest, AnUnknownNameGivesZeroAtOnce) {
  const ULONGLONG start = ::GetTickCount64();
  EchoResult result;
  EXPECT_EQ(PingRaw(result, "no-such-device.invalid", clock), 0);
  EXPECT_EQ(PingIcmpApi("no-such-device.invalid"), 0);
  // Both probes must return within 900 ms, less than one echo wait.
  EXPECT_LT(::GetTickCount64() - start, 900u) << "no echo wait without an address";
}

TEST_F(ProbeTest, AnAddressNobodyHoldsDoesNotAnswer) {
  EchoResult result;
  EXPECT_EQ(PingRaw(result, "192.168.1.250", clock), 0);
  // The error is read right after PingRaw, before PingIcmpApi can overwrite it.
  EXPECT_EQ(::WSAGetLastError(), WSAETIMEDOUT);
  EXPECT_EQ(PingIcmpApi("192.168.1.250"), 0);
}

TEST_F(ProbeTest, WaitReadableTimesOutAfterAboutASecond) {
  const SOCKET sock = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  // Binding to port 0 lets the system choose a port; getsockname later reads it back so the socket
  // can send a datagram to itself.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  int ready = -1;
  const ULONGLONG start = ::GetTickCount64();
  // On an idle socket WaitReadable returns 1 with ready at 0 after about a second; once a datagram
  // is queued, it returns 1 with ready at 1.
  EXPECT_EQ(WaitReadable(sock, ready), 1);
  EXPECT_EQ(ready, 0);
  EXPECT_GE(::GetTickCount64() - start, 900u);
  int length = sizeof local;
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length);
  ::sendto(sock, "x", 1, 0, reinterpret_cast<sockaddr*>(&local), sizeof local);
  EXPECT_EQ(WaitReadable(sock, ready), 1);
  EXPECT_EQ(ready, 1);
  ::closesocket(sock);
}

}  // namespace
