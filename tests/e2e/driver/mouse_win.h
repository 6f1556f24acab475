// Real mouse input for the program under test: the pointer moves to a screen
// point and the button goes down and up there, through the same input queue
// a user's mouse feeds. The program's handlers that read the cursor position
// (the device list's click and double click) then see that point.
#pragma once

#include <windows.h>

namespace tessaly::e2e {

// A click never follows the previous one within the double-click time.
void ClickAt(POINT screen);
// Two clicks within the double-click time at the same point.
void DoubleClickAt(POINT screen);

}  // namespace tessaly::e2e
