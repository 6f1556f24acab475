// One way of bringing a package onto a device, as the upgrade engine runs
// it: the three stream workers and the device SDK and KEL libraries' paths.
// A transport runs on the engine's worker thread from its first step to the
// device's last answer and returns how the panel is to end the upgrade.
#pragma once

#include <string>

#include "upgrade/upgrade_sink.h"
#include "upgrade/worker_control.h"

namespace tessaly {

// What the panel held when Upgrade was pressed; a running upgrade never
// looks at the panel again, so picking another device meanwhile changes
// nothing for it.
struct UpgradeJob {
  std::string deviceIp;    // the selected device's address text (system ANSI)
  std::string devicePort;  // its HTTP port text
  int typeCode = 0;
  std::wstring packagePath;
  std::string userName;  // the account, system ANSI
  std::string password;
};

class UpgradeTransport {
 public:
  virtual ~UpgradeTransport() = default;
  // Progress goes to `sink` (UpgradeStarted, ShowProgress); the engine hands
  // the returned outcome to sink.Finish.
  virtual UpgradeOutcome Run(const UpgradeJob& job, WorkerControl& control, UpgradeSink& sink) = 0;
};

}  // namespace tessaly
