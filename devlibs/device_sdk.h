// ZIZIDErovir.dll, the device SDK library: logs in to a device, upgrades its
// firmware and reports login and upgrade events through DeviceEventProc.
// Every function is __stdcall, exported under its plain name, and catches
// everything inside: no exception crosses the boundary.
#pragma once

#include <cstdint>

#include "devlibs/device_records.h"
#include "devlibs/devlib_types.h"

extern "C" {

// Call order: QV_NET_Startup, QV_NET_SetWaitTime, any number of sessions
// (QV_NET_Login, optionally QV_NET_Upgrade, QV_NET_Logout), QV_NET_Cleanup.
// Results: non-zero = success, 0 = failure, unless said otherwise.

// Prepares the library. Once per process, before any other call.
std::int32_t __stdcall QV_NET_Startup(void);

// Time limits of the library's device exchanges; their meaning is the
// library's own. The program passes 5, 0, 10.
std::int32_t __stdcall QV_NET_SetWaitTime(std::int32_t first, std::int32_t second, std::int32_t third);

// Starts a login to record->szAddress:record->nPort and returns at once.
// Returns the session handle, or 0 when no login was started (then no event
// follows). With a handle, the outcome arrives later on a library thread
// through record->pfnEvent with record->pUserData: DeviceEvent::LoginAccepted
// or DeviceEvent::LoginRefused, later DeviceEvent::Disconnected when the
// connection drops. The record is read during the call only; the caller
// keeps ownership.
DevLibHandle __stdcall QV_NET_Login(const DeviceLoginRecord* record);

// Hands the package file `packagePath` (ANSI, zero-terminated, read during
// the call) to the logged-in device. Non-zero = accepted: UpgradeProgress
// events follow, then one UpgradeFinished or UpgradeFailed. 0 = refused, no
// event follows.
std::int32_t __stdcall QV_NET_Upgrade(DevLibHandle login, const char* packagePath);

// Ends a session. No event of that session is delivered once it returns.
// A handle of 0 or one already logged out is harmless.
std::int32_t __stdcall QV_NET_Logout(DevLibHandle login);

// Releases the library. Once per process, after the last session.
std::int32_t __stdcall QV_NET_Cleanup(void);

}  // extern "C"
