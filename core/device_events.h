// The event codes the device SDK and ONVIF libraries deliver through their
// event callback (DeviceEventProc, devlibs/devlib_types.h): one definition
// for the libraries, the program's callbacks and the simulator.
#pragma once

#include <cstdint>

namespace tessaly {

// The ONVIF library delivers only LoginAccepted and LoginRefused.
enum class DeviceEvent : std::int32_t {
  Disconnected = 2,        // connection to the device lost; data not used
  UpgradeProgress = 1280,  // data points to a 32-bit percent value, 0 to 100
  UpgradeFinished = 1281,  // data not used
  UpgradeFailed = 1282,    // data not used
  LoginAccepted = 1536,    // data not used
  LoginRefused = 1537,     // data not used
};

}  // namespace tessaly
