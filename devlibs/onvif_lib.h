// VUDozodUvezaz.dll, the ONVIF access library: finds ONVIF devices, logs in
// to one and sets its network parameters. Every function is __stdcall,
// exported under its plain name, and catches everything inside: no exception
// crosses the boundary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devlibs/device_records.h"
#include "devlibs/devlib_types.h"

// Search callback. Called once per device found, with a record valid only
// during the call, and once more with a null record when the search is over;
// `user` is the value given to TM_NET_StartSearchDevice, unchanged. Called on
// a library thread, which may run before TM_NET_StartSearchDevice has
// returned to its caller, so the callback must not rely on anything the
// caller does after starting the search (posting a message is safe). Only if
// the library cannot start a thread does the null call come from inside
// TM_NET_StartSearchDevice, so that the search still ends. Returns 0. It must
// not call TM_NET_Cleanup, which waits for it.
typedef std::int32_t(__stdcall* OnvifSearchProc)(OnvifDeviceInfo* device, void* user);

extern "C" {

// Call order: TM_NET_Startup, TM_NET_SetWaitTime, any number of searches and
// sessions, TM_NET_Cleanup. Results: non-zero = success, 0 = failure.

// Prepares the library. Once per process, before any other call.
std::int32_t __stdcall TM_NET_Startup(void);

// Time limits of the library's exchanges; their meaning is the library's
// own. The program passes 5, 0, 10.
std::int32_t __stdcall TM_NET_SetWaitTime(std::int32_t first, std::int32_t second, std::int32_t third);

// Starts a search and returns at once. `multiNetmask` is 1 to search beyond
// the local subnet masks, else 0. Returns a search handle for
// TM_NET_StopSearchDevice, or 0 when there is nothing to stop. Whatever it
// returns, `callback` is later called once with a null record to end the
// search (after zero or more device records).
DevLibHandle __stdcall TM_NET_StartSearchDevice(std::int32_t multiNetmask, OnvifSearchProc callback, void* user);

// Bytes read of each text given to TM_NET_SetSearchAccount, as many as the
// user name and password fields of DeviceLoginRecord hold.
constexpr std::size_t kSearchAccountTextBytes = 32;

// Sets the account the searches started from now on ask devices with:
// zero-terminated ANSI texts, each read up to its zero byte and at most
// kSearchAccountTextBytes bytes (as TM_NET_Login reads its record). With an
// account, a search reads each device's clock first and sends a WS-Security
// UsernameToken (password digest, on the device's clock) with its queries,
// and answers an HTTP Digest challenge; a device that refuses the account is
// asked the rest without it. An empty (or null) password clears the account,
// and searches ask without a user again. A running search keeps the account
// it started with. The library keeps the password only in memory that it
// overwrites when the account is cleared or replaced and at TM_NET_Cleanup,
// and writes it to no trace. Returns 1 (0 only on an internal failure).
std::int32_t __stdcall TM_NET_SetSearchAccount(const char* userName, const char* password);

// Stops a running search early: returns once the search has made its null
// call, and no callback of it runs afterwards. If the callback hangs, the
// wait ends after a few seconds and the stop makes the null call itself (no
// further callback of that search starts). A handle of 0, or of a search
// that has ended, is harmless.
std::int32_t __stdcall TM_NET_StopSearchDevice(DevLibHandle search);

// Starts a login and returns at once, as QV_NET_Login does (device_sdk.h):
// a session handle, or 0 when no login was started. The outcome arrives
// through record->pfnEvent as DeviceEvent::LoginAccepted or LoginRefused.
DevLibHandle __stdcall TM_NET_Login(const DeviceLoginRecord* record);

// Applies szIp, szNetmask, szGateway, nPort and byDhcp of `params` (read
// during the call; the caller keeps ownership) to the logged-in device. A
// mask or gateway of 0.0.0.0 and a port of 0 keep the device's own. Returns
// non-zero only when the device took every change: each call that was
// needed answered, or a change that moves the device went out, its
// connection then closed or went silent, and the device answers at its new
// address within a bounded time (docs/onvif.md).
std::int32_t __stdcall TM_NET_SetNetParam(DevLibHandle login, const OnvifDeviceInfo* params);

// Ends a session. A handle of 0 or one already logged out is harmless.
std::int32_t __stdcall TM_NET_Logout(DevLibHandle login);

// Releases the library. Waits until no search callback is running or
// pending, so none arrives after it returns (each wait bounded, so that a
// hung callback cannot hold it for ever), and wipes the search account.
// Once per process.
std::int32_t __stdcall TM_NET_Cleanup(void);

}  // extern "C"
