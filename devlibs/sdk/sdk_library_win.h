// The device SDK library's state between calls: Winsock, the wait times and
// the table of login sessions.
#pragma once

#include <memory>

#include "devlibs/devlib_types.h"
#include "devlibs/sdk/core/sdk_wait_times.h"
#include "devlibs/sdk/sdk_session_win.h"

namespace tessaly::sdk {

// Starts Winsock for the library (once); false when it could not.
bool StartLibrary();
void SetWaitTimes(const SdkWaitTimes& times);
SdkWaitTimes CurrentWaitTimes();

// Logs in with `record` on a new session; the handle, or kNoDevLibHandle
// when no login was started.
DevLibHandle Login(const DeviceLoginRecord& record);
std::shared_ptr<SdkSession> FindSession(DevLibHandle handle);
// Logs the session out; nothing for an unknown handle.
void Logout(DevLibHandle handle);

// Logs every session out (each waits for its thread) and releases Winsock.
void StopLibrary();

}  // namespace tessaly::sdk
