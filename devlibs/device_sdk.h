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

// Time limits of the library's device exchanges: `first` = connect
// time-out in seconds (1 to 60, else 5), `second` = connect retries (0 to
// 3), `third` = time-out in seconds for each answer the device owes (1 to
// 60, else 10). They apply to logins started afterwards. The program passes
// 5, 0, 10.
std::int32_t __stdcall QV_NET_SetWaitTime(std::int32_t first, std::int32_t second, std::int32_t third);

// Starts a login to record->szAddress (dotted IPv4):record->nPort (80 when
// not 1 to 65535) and returns at once. Returns the session handle, or 0 when
// no login was started (then no event follows). With a handle, the outcome
// arrives later on the session's library thread through record->pfnEvent
// (first argument: the handle) with record->pUserData:
// DeviceEvent::LoginAccepted or DeviceEvent::LoginRefused, later
// DeviceEvent::Disconnected once when the connection drops. byLoginFlag 1
// asks the device for installation reports (docs/sdk-protocol.md). The
// record is read during the call only; the caller keeps ownership.
DevLibHandle __stdcall QV_NET_Login(const DeviceLoginRecord* record);

// Hands the package file `packagePath` (ANSI, zero-terminated, at most 260
// characters, read during the call) to the logged-in device and returns at
// once. Non-zero = the request went to the device: UpgradeProgress events
// follow (the first with 0), then one UpgradeFinished or UpgradeFailed; a
// device that refuses gives UpgradeFailed alone; a connection lost before
// the device answered gives only Disconnected. 0 = refused (not logged in,
// an upgrade running, the file missing, empty or unreadable), no event
// follows.
std::int32_t __stdcall QV_NET_Upgrade(DevLibHandle login, const char* packagePath);

// Ends a session and waits until its thread has ended, serving messages
// other threads send to the calling thread's windows meanwhile. No event of
// that session starts once it returns; called from that session's event
// callback it returns at once and the session ends after the callback. A
// handle of 0 or one already logged out is harmless.
std::int32_t __stdcall QV_NET_Logout(DevLibHandle login);

// Logs every session out (as QV_NET_Logout) and releases the library. Once
// per process, after the last session; QV_NET_Startup may start it again.
std::int32_t __stdcall QV_NET_Cleanup(void);

}  // extern "C"
