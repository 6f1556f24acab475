// Types shared by the device libraries and the program: the 32-bit handle,
// the event callback that the device SDK and ONVIF libraries call after a
// login (with the event codes of core/device_events.h). 32-bit Windows only.
#pragma once

#include <cstdint>

#include "core/device_events.h"

using tessaly::DeviceEvent;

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
