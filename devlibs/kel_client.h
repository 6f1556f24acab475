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
constexpr std::int32_t kKelErrorUnavailable = -1;  // the library cannot serve the request

// Server message callback: `server` is the server handle; the other values
// describe the message and are the library's own. Called on a library
// thread; `user` is the value given to KELNET_RegServerMsgCallback.
typedef void(__stdcall* KelServerMessageProc)(DevLibHandle server, std::int32_t message, std::int32_t param1,
                                              std::int32_t param2, void* data, void* user);

// Update progress callback, called on a library thread during an update.
// `progress` is valid only during the call; `user` is the value given to
// KELNET_UpdateServer. Progress ends at nPercent 100 or with nEnded set.
typedef void(__stdcall* KelUpdateProgressProc)(DevLibHandle server, const KelProgress* progress, void* user);

extern "C" {

// Opens a connection to the KEL server at `address`:`port`. Every text is
// ANSI and zero-terminated within kKelTextSize bytes; `name` may be empty.
// Writes the server handle to *server (0 on failure) and returns kKelOk or an
// error. `reserved1` and `reserved2` are 0. The handle stays valid until
// KELNET_CloseServer.
std::int32_t __stdcall KELNET_OpenServer(const char* name, const char* address, std::int32_t port,
                                         const char* userName, const char* password, DevLibHandle* server,
                                         std::int32_t reserved1, std::int32_t reserved2);

// Registers the callback for the server's messages. kKelOk = registered.
std::int32_t __stdcall KELNET_RegServerMsgCallback(DevLibHandle server, KelServerMessageProc callback, void* user);

// Fills *info (its nSize must be kKelServerInfoSize). kKelOk = filled; on
// failure *info is left as it was.
std::int32_t __stdcall KELNET_GetServerInfo(DevLibHandle server, KelServerInfo* info);

// Starts the update of the server with the package file `packagePath` (ANSI,
// zero-terminated, read during the call). kKelOk = started: `callback`
// follows with the progress. Any other value: nothing started, no callback.
std::int32_t __stdcall KELNET_UpdateServer(DevLibHandle server, const char* packagePath,
                                           KelUpdateProgressProc callback, void* user);

// Closes the connection; no callback of it runs after this returns. A handle
// of 0 is harmless.
std::int32_t __stdcall KELNET_CloseServer(DevLibHandle server);

}  // extern "C"
