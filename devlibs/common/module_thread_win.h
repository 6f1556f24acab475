// Threads of a device library that outlive the call that started them. Each
// holds a reference to the DLL its code is in until it has left that code
// (FreeLibraryAndExitThread), so a caller that unloads the library early
// cannot pull the code out from under it.
#pragma once

#include <windows.h>

#include <functional>

namespace tessaly::devlibs {

// Runs `body` on a new thread created with CreateThread's `flags` (such as
// CREATE_SUSPENDED). Returns its handle, which the caller closes, and its id
// in *id when `id` is not null; null (and `body` not run) when no thread
// could start. `body` must catch everything itself.
HANDLE StartModuleThread(std::function<void()> body, DWORD flags, DWORD* id);

}  // namespace tessaly::devlibs
