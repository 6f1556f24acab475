// How long an upgrade worker (the KEL transport's connect included) waits
// at each step. The defaults are the program's; only tests pass shorter ones,
// through the engine's m_timing.
#pragma once

namespace tessaly {

// After this long without the end the worker waits for (a device that keeps
// answering pings, or progress that does not move), the upgrade is given up
// as failed. Generous: installing firmware takes 1 to 10 minutes.
constexpr int kUpgradeGiveUpMs = 10 * 60 * 1000;

// The KEL transport's wait for its server connection: past this the wait is
// cut short (the Chinese "password error" message). The library's own open
// ends within 10 s; this bound holds whatever the library does.
constexpr int kKelConnectLimitMs = 15000;

struct UpgradeTiming {
  int connectTimeoutMs = 20000;  // the stream's TCP connect
  int socketTimeoutMs = 20000;   // each send and receive of the stream
  int graceMs = 5000;            // after the upload, before the first ping
  int probePassMs = 1000;        // between two pings of a reboot wait
  int reachedHoldMs = 5000;      // a reboot wait that reached 98 without its end
  int finishHoldMs = 1000;       // after showing 100
  int pollIntervalMs = 1000;     // between two progress queries
  int giveUpMs = kUpgradeGiveUpMs;
  int kelConnectLimitMs = kKelConnectLimitMs;  // the KEL transport's connect wait
};

}  // namespace tessaly
