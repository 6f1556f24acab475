// The library's state between calls: whether it is started, its wait times,
// the account of the next searches, and the handle tables of running
// searches and login sessions. Handles are positive 32-bit numbers, never
// reused within a process.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "devlibs/devlib_types.h"
#include "devlibs/onvif/core/secret_text.h"
#include "devlibs/onvif/core/wait_times.h"
#include "devlibs/onvif/search_win.h"
#include "devlibs/onvif/session_win.h"

namespace tessaly::onvif {

bool StartLibrary();
void SetWaitTimes(const WaitTimes& times);
WaitTimes CurrentWaitTimes();

// The account (UTF-8) the searches started from now on ask devices with; an
// empty password clears it (and wipes the one held). A running search keeps
// the account it started with.
void SetSearchAccount(std::string_view user, const SecretText& password);
// Copies the account; an empty password means none.
void CopySearchAccount(std::string& user, SecretText& password);

DevLibHandle AddSearch(std::shared_ptr<OnvifSearch> search);
std::shared_ptr<OnvifSearch> FindSearch(DevLibHandle handle);
void RemoveSearch(DevLibHandle handle);

DevLibHandle AddSession(std::shared_ptr<OnvifSession> session);
std::shared_ptr<OnvifSession> FindSession(DevLibHandle handle);
// Removes the session from the table and returns it (null when unknown).
std::shared_ptr<OnvifSession> TakeSession(DevLibHandle handle);

// Stops every search (each makes its null call), logs every session out,
// waits (for a bounded time) for every library thread, wipes the search
// account and releases Winsock.
void StopLibrary();

}  // namespace tessaly::onvif
