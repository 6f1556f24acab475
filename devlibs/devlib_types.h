// Types shared by the device libraries and the program: the 32-bit handle,
// the event callback that the device SDK and ONVIF libraries call after a
// login, and the event codes they deliver through it. 32-bit Windows only.
#pragma once

#include <cstdint>

static_assert(sizeof(void*) == 4, "the device libraries are 32-bit only");

// Login, search and server handles of every device library: a 32-bit
// integer, 0 meaning none (and, as a result, failure).
typedef std::int32_t DevLibHandle;
constexpr DevLibHandle kNoDevLibHandle = 0;

// Result of the device SDK and ONVIF functions that do not return a handle:
// non-zero = success, kDevLibFailed = failure. (The KEL library differs: its
// success is 0, see kel_client.h.)
constexpr std::int32_t kDevLibFailed = 0;

// Called by a library on a thread of its own choosing. `unused` carries
// nothing the program relies on; `eventCode` is one of DeviceEvent; `data`
// is event-specific (see DeviceEvent) and valid only during the call; `user`
// is the user data from the login record, handed back unchanged. The
// callback must return quickly and must not call back into the library that
// called it: it is meant to post a window message and nothing more.
typedef void(__stdcall* DeviceEventProc)(std::int32_t unused, std::int32_t eventCode, void* data, void* user);

// Event codes delivered through DeviceEventProc. The ONVIF library delivers
// only LoginAccepted and LoginRefused.
enum class DeviceEvent : std::int32_t {
  Disconnected = 2,         // connection to the device lost; data not used
  UpgradeProgress = 1280,   // data points to a 32-bit percent value, 0 to 100
  UpgradeFinished = 1281,   // data not used
  UpgradeFailed = 1282,     // data not used
  LoginAccepted = 1536,     // data not used
  LoginRefused = 1537,      // data not used
};
