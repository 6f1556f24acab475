// Threads of the ONVIF library that outlive the call that started them (a
// search's driver, a login check). Each holds a reference to this DLL until
// it has left the library's code, so a caller that unloads the library
// early cannot pull the code out from under it; TM_NET_Cleanup waits for
// every one of them to end.
#pragma once

#include <cstdint>
#include <functional>

namespace tessaly::onvif {

// Runs `body` on a new thread. False (and `body` not run) when no thread
// could be started. `body` must catch everything itself.
bool StartLibraryThread(std::function<void()> body);

// Blocks until every thread started by StartLibraryThread has ended, or
// `timeoutMs` has passed; false for the latter (the threads still running
// are waited for by the next call). Must not be called from one of them.
bool WaitForLibraryThreads(std::uint32_t timeoutMs);

// True on a thread started by StartLibraryThread.
bool OnLibraryThread();

}  // namespace tessaly::onvif
