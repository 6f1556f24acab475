// A simulator process of its own prefix for the namespace tests, and the
// search from inside its tool namespace. Shared by the network tests.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/probe_client.h"

namespace tessaly::sim::nettest {

constexpr std::uint32_t kProbeWaitMs = 900;
constexpr int kReadyTimeoutMs = 60000;

inline bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

inline std::string NetnsPath(const std::string& name) { return "/run/netns/" + name; }

inline std::string TempDir() {
  char pattern[] = "/tmp/tessaly-sim-test-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "/tmp";
}

// A simulator process of its own prefix; stopped and waited for at the end.
class SimProcess {
 public:
  SimProcess(std::string prefix, std::vector<std::string> args) : prefix_(std::move(prefix)) {
    dir_ = TempDir();
    readyFile_ = dir_ + "/ready";
    logFile_ = dir_ + "/sim.log";
    args.insert(args.end(), {"--prefix", prefix_, "--ready-file", readyFile_, "--verbose"});
    pid_ = fork();
    if (pid_ == 0) {
      std::freopen(logFile_.c_str(), "w", stderr);
      std::vector<char*> argv{const_cast<char*>(TESSALY_SIM_BINARY)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(TESSALY_SIM_BINARY, argv.data());
      _exit(127);
    }
  }
  ~SimProcess() {
    if (pid_ > 0 && !exited_) Stop(SIGKILL);
    RemoveStaleAfterKill();
    unlink(logFile_.c_str());
    rmdir(dir_.c_str());
  }

  // Waits for the ready file; false when the process ended or time ran out.
  bool WaitReady() {
    for (int waited = 0; waited < kReadyTimeoutMs; waited += 20) {
      if (Exists(readyFile_)) return true;
      if (Exited()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  bool Exited() {
    if (exited_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = status;
    }
    return exited_;
  }

  // Sends `sig` and waits for the exit; returns the wait status.
  int Stop(int sig) {
    if (!exited_) {
      kill(pid_, sig);
      waitpid(pid_, &status_, 0);
      exited_ = true;
    }
    return status_;
  }

  int WaitExit() {
    if (!exited_) {
      waitpid(pid_, &status_, 0);
      exited_ = true;
    }
    return status_;
  }

  std::string Log() const {
    std::ifstream in(logFile_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string& readyFile() const { return readyFile_; }
  std::string tool() const { return prefix_ + "-tool"; }
  std::string sw() const { return prefix_ + "-sw"; }

 private:
  // A test that had to kill the simulator must not leave its namespaces.
  void RemoveStaleAfterKill() {
    for (const std::string& n : {tool(), sw()}) {
      if (Exists(NetnsPath(n))) std::system(("ip netns del " + n + " 2>/dev/null").c_str());
    }
  }

  std::string prefix_, dir_, readyFile_, logFile_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

inline std::string UniquePrefix(const char* tag) { return std::string(tag) + std::to_string(getpid() % 100000); }

// One simulator for a whole test suite: writes `network` to a temporary
// configuration file, starts the simulator on it under a prefix made from
// `tag` (with `extraArgs` after the configuration) and waits until it is
// ready. Returns whether it came up.
inline bool StartSuiteSimulator(const char* tag, const char* network, SimProcess*& sim, std::string& configPath,
                                std::vector<std::string> extraArgs = {}) {
  configPath = TempDir() + "/network.json";
  std::ofstream(configPath) << network;
  extraArgs.insert(extraArgs.begin(), {"--config", configPath});
  sim = new SimProcess(UniquePrefix(tag), std::move(extraArgs));
  return sim->WaitReady();
}

// Stops the suite's simulator and removes its configuration file.
inline void StopSuiteSimulator(SimProcess*& sim, std::string& configPath) {
  delete sim;
  sim = nullptr;
  if (!configPath.empty()) {
    unlink(configPath.c_str());
    rmdir(configPath.substr(0, configPath.rfind('/')).c_str());
    configPath.clear();
  }
}

// Searches from inside the tool namespace, on a thread of its own so this
// thread's namespace never changes.
inline std::vector<ProbeReply> Search(const std::string& toolNetns, RequestKind kind) {
  std::vector<ProbeReply> replies;
  std::string error;
  bool ok = false;
  std::thread t([&] {
    ok = EnterNamedNamespace(toolNetns, error) && Probe(kind, LocalAddresses(), kProbeWaitMs, replies, error);
  });
  t.join();
  EXPECT_TRUE(ok) << error;
  return replies;
}

}  // namespace tessaly::sim::nettest
