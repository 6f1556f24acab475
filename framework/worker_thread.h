// Worker threads started the way the program's receivers and upgrade
// workers need: default stack, normal priority, running at once.
#pragma once

#include <windows.h>

using WorkerProc = UINT (*)(void* argument);

// Starts `proc(argument)` on a new thread and returns its handle (owned by
// the caller), or null when no thread could be created. An exception leaving
// `proc` ends the thread with code 0xFFFFFFFF instead of the process.
HANDLE StartWorkerThread(WorkerProc proc, void* argument);

// Writes one line to the debugger output.
void TraceLine(const wchar_t* text);
