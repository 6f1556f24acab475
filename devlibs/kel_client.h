// KELNETClient.dll, the KEL library: opens a server connection to a device
// (port 4000) and updates its firmware with progress callbacks. Every
// function is __stdcall, exported under its plain name, and catches
// everything inside: no exception crosses the boundary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devlibs/device_records.h"
#include "devlibs/devlib_types.h"

// Port of the KEL server on the device.
constexpr std::int32_t kKelServerPort = 4000;

// Size of each ANSI text buffer given to KELNET_OpenServer (address, user
// name, password), terminator included.
constexpr std::size_t kKelTextSize = 40;

// Result of the KEL functions: 0 = success, any other value = failure.
constexpr std::int32_t kKelOk = 0;
constexpr std::int32_t kKelErrorUnavailable = -1;   // the library cannot serve the request
constexpr std::int32_t kKelErrorArgument = -2;      // null pointer, text without terminator, bad port or record size
constexpr std::int32_t kKelErrorUnreachable = -3;   // no connection to the device
constexpr std::int32_t kKelErrorLogin = -4;         // the device refused the user name or password
constexpr std::int32_t kKelErrorNoServer = -5;      // not an open server with a live connection
constexpr std::int32_t kKelErrorPackage = -6;       // the package cannot be read, or is empty
constexpr std::int32_t kKelErrorPathTooLong = -7;   // the package path has more than 260 characters
constexpr std::int32_t kKelErrorBusy = -8;          // an update is already running
constexpr std::int32_t kKelErrorRefused = -9;       // the device refused the update
constexpr std::int32_t kKelErrorNoAnswer = -10;     // the device did not answer in time
constexpr std::int32_t kKelErrorProtocol = -11;     // the device broke the protocol
constexpr std::int32_t kKelErrorUpdateFailed = -12; // the update ended without the package installed

// Longest package path KELNET_UpdateServer takes, in characters.
constexpr std::size_t kKelMaxPackagePath = 260;

// Server messages (`message` of KelServerMessageProc). From the device:
constexpr std::int32_t kKelMessageStateChanged = 1;  // param1: the new KelServerInfo.nState
constexpr std::int32_t kKelMessageRestarting = 2;    // param1: seconds until the device answers again
constexpr std::int32_t kKelMessageNotice = 3;        // data: ANSI text for a log
// From the library:
constexpr std::int32_t kKelMessageConnectionLost = 0x100;  // param1: why (docs/kel-protocol.md)

// Server message callback: `server` is the server handle; `data` is a
// zero-terminated ANSI text valid during the call, or null. Called on a
// library thread; `user` is the value given to KELNET_RegServerMsgCallback.
// It may call KELNET_GetServerInfo; it must not close the server.
typedef void(__stdcall* KelServerMessageProc)(DevLibHandle server, std::int32_t message, std::int32_t param1,
                                              std::int32_t param2, void* data, void* user);

// Update progress callback, called on a library thread during an update.
// `progress` is valid only during the call; `user` is the value given to
// KELNET_UpdateServer. Percent rises; the last call has nEnded set (with
// nPercent 100 and nResult 0 when the device installed the package).
typedef void(__stdcall* KelUpdateProgressProc)(DevLibHandle server, const KelProgress* progress, void* user);

extern "C" {

// Opens a connection to the KEL server at `address` (dotted IPv4):`port`,
// and logs in with a challenge-response (no password on the wire). Every
// text is ANSI and zero-terminated within kKelTextSize bytes; `name` may be
// empty and is not used. Returns within 10 s. Writes the server handle to
// *server (0 on failure) and returns kKelOk or an error. `reserved1` and
// `reserved2` are 0. The handle stays valid until KELNET_CloseServer, also
// once the connection is lost.
std::int32_t __stdcall KELNET_OpenServer(const char* name, const char* address, std::int32_t port,
                                         const char* userName, const char* password, DevLibHandle* server,
                                         std::int32_t reserved1, std::int32_t reserved2);

// Registers the callback for the server's messages (null: none). kKelOk
// only for an open server whose connection is live.
std::int32_t __stdcall KELNET_RegServerMsgCallback(DevLibHandle server, KelServerMessageProc callback, void* user);

// Fills *info (its nSize must be kKelServerInfoSize) with what the device
// last reported. kKelOk = filled; on failure *info is left as it was.
std::int32_t __stdcall KELNET_GetServerInfo(DevLibHandle server, KelServerInfo* info);

// Starts the update of the server with the package file `packagePath` (ANSI,
// zero-terminated, at most kKelMaxPackagePath characters, read during the
// call). Waits for the device's answer (at most about 6 s). kKelOk =
// started: `callback` follows with the progress until a record with nEnded
// set. Any other value: nothing started, no callback.
std::int32_t __stdcall KELNET_UpdateServer(DevLibHandle server, const char* packagePath,
                                           KelUpdateProgressProc callback, void* user);

// Closes the connection and waits until the library's thread of it has
// ended; no callback of it runs after this returns (an update still running
// gets no end record). A handle of 0 is harmless.
std::int32_t __stdcall KELNET_CloseServer(DevLibHandle server);

}  // extern "C"
