// The library's state between calls: whether it is started, its wait times,
// and the handle tables of running searches and login sessions. Handles are
// positive 32-bit numbers, never reused within a process.
#pragma once

#include <memory>

#include "devlibs/devlib_types.h"
#include "devlibs/onvif/core/wait_times.h"
#include "devlibs/onvif/search_win.h"
#include "devlibs/onvif/session_win.h"

namespace tessaly::onvif {

bool StartLibrary();
void SetWaitTimes(const WaitTimes& times);
WaitTimes CurrentWaitTimes();

DevLibHandle AddSearch(std::shared_ptr<OnvifSearch> search);
std::shared_ptr<OnvifSearch> FindSearch(DevLibHandle handle);
void RemoveSearch(DevLibHandle handle);

DevLibHandle AddSession(std::shared_ptr<OnvifSession> session);
std::shared_ptr<OnvifSession> FindSession(DevLibHandle handle);
// Removes the session from the table and returns it (null when unknown).
std::shared_ptr<OnvifSession> TakeSession(DevLibHandle handle);

// Stops every search (each makes its null call), logs every session out,
// waits for every library thread, and releases Winsock.
void StopLibrary();

}  // namespace tessaly::onvif
