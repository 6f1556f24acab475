// Delivers the end-of-search call of an ONVIF search on a thread of its own,
// and lets TM_NET_Cleanup wait until no such call is running or pending.
#pragma once

#include "devlibs/onvif_lib.h"

namespace tessaly::devlibs {

// Calls callback(nullptr, user) once, on a new thread. A thread, because the
// caller of TM_NET_StartSearchDevice is usually not ready for the end yet (it
// stores the search handle and opens its wait dialog after the call) and
// must not be re-entered from inside its own call. If no thread can be
// started, the call is made here, before returning, so that the search still
// ends.
void EndSearchLater(OnvifSearchProc callback, void* user);

// Blocks until every end-of-search call started by EndSearchLater has
// returned. Must not be called from inside a search callback.
void WaitForSearchEnds();

}  // namespace tessaly::devlibs
