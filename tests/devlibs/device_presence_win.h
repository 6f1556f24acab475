// Whether a simulated device is on the network, seen as a TCP client sees
// it: for following the restart after an installed upgrade, when the device
// leaves the network for its off_time and comes back.
#pragma once

#include <windows.h>

namespace devlibs_test {

// True when a TCP connection to address:port opens within `timeoutMs`.
bool Answers(const char* address, int port, DWORD timeoutMs);

// True when the device stops answering on `port` and then answers again,
// all within `limitMs`.
bool LeavesAndComesBack(const char* address, int port, DWORD limitMs);

}  // namespace devlibs_test
