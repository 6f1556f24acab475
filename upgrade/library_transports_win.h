// The upgrade's two library transports: the device SDK path (type codes 500
// to 699 and 800 to 899) and the KEL path (100 to 199 and negative codes),
// run by UpgradeEngine on its worker thread like the stream transports, so
// that no window is involved. RegisterDeviceLibraryTransports puts both on
// an engine; the upgrade panel and a console front end call it alike.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "upgrade/library_events_win.h"
#include "upgrade/upgrade_engine_win.h"
#include "upgrade/upgrade_library_calls_win.h"

// UpgradeOutcome::result of the library transports.
enum LibraryUpgradeResult : int {
  kLibraryUpgradeOk = 0,
  kLibraryStopped = 1,            // the engine was stopped (the window closes)
  kSdkLoginNotStarted = 2,        // QV_NET_Login gave no session: nothing follows, nothing is shown
  kSdkLoginRefused = 3,           // "Password error!"
  kSdkUpgradeRefused = 4,         // QV_NET_Upgrade refused the package at once: "Upgrade fail!"
  kSdkUpgradeFailed = 5,          // the library reported the upgrade failed: "Upgrade fail!"
  kSdkConnectionLost = 6,         // lost before the upgrade's first event: "Connect fail!"
  kKelPathTooLong = 7,            // "The package path is longer than 260 characters!"
  kKelConnectCutShort = 8,        // no server within the connect limit
  kKelUpdateRefused = 9,          // KELNET_UpdateServer refused: "Upgrade failed!"
  kKelUpdateFailed = 10,          // the end record says the package was not installed: "Upgrade failed!"
};

// One KEL progress record as the transport reads it.
struct KelProgressRecord {
  int percent = 0;
  bool ended = false;
  bool installed = false;  // with `ended`: the device installed the package
  bool Final() const { return ended; }
};

// What the library transports keep between upgrades: the KEL server
// connection an update leaves open (closed when the next KEL upgrade starts,
// by CloseKelServer, or with this record), and the queue its progress
// callback fills. The record is the callbacks' user data, so it outlives
// every server it holds. Shared by the KEL transport and whoever registered
// it; thread-safe.
class LibraryConnections {
 public:
  explicit LibraryConnections(const UpgradeLibraryCalls& calls) : m_calls(calls) {}
  ~LibraryConnections() { CloseKelServer(); }
  LibraryConnections(const LibraryConnections&) = delete;
  LibraryConnections& operator=(const LibraryConnections&) = delete;

  const UpgradeLibraryCalls& calls() const { return m_calls; }
  // The open server, or 0.
  DevLibHandle KelServer();
  // Takes `server` as the open one (an earlier one must be closed first).
  void HoldKelServer(DevLibHandle server);
  // Closes the open server, if any; the library's close waits for its
  // thread, and no callback of it runs afterwards.
  void CloseKelServer();

  LibraryEvents<KelProgressRecord> kelProgress;

 private:
  const UpgradeLibraryCalls m_calls;
  std::mutex m_lock;
  DevLibHandle m_kelServer = kNoDevLibHandle;
};

// Sets the engine's device SDK and KEL transports, calling the libraries
// through `calls`. The returned record holds the KEL server between
// upgrades; the engine keeps it too, so a caller may drop it (the server is
// then closed when the engine goes).
std::shared_ptr<LibraryConnections> RegisterDeviceLibraryTransports(UpgradeEngine& engine,
                                                                    const UpgradeLibraryCalls& calls);

// The transports themselves (RegisterDeviceLibraryTransports makes them).
std::unique_ptr<tessaly::UpgradeTransport> MakeSdkUpgradeTransport(const UpgradeLibraryCalls& calls);
std::unique_ptr<tessaly::UpgradeTransport> MakeKelUpgradeTransport(std::shared_ptr<LibraryConnections> connections);

// `text` in the system ANSI code page, zero-filled into a KEL connect text
// of 40 bytes. A text that needs 40 bytes or more with its terminator keeps
// its first 39 bytes, and byte 39 is zero.
void ToAnsi40(const std::wstring& text, char (&buffer)[kKelTextSize]);
// The same for a text already in the system ANSI code page.
void CopyAnsi40(const std::string& ansi, char (&buffer)[kKelTextSize]);
