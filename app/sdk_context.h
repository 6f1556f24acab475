// SdkCallbackContext: the record whose address both device libraries get as
// the user data of their event callbacks. It leads back to the main window
// and receives the progress value of the device SDK's progress event.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct SdkCallbackContext {
  // The window the callbacks post to; set just before each library login.
  HWND ownerWindow;
  // Progress value (0..100) of the last device SDK progress event. Written
  // by the library's thread before it posts the message that makes the
  // user-interface thread read it.
  std::int32_t progressValue;
  std::uint8_t reserved[192];
};
static_assert(sizeof(SdkCallbackContext) == 200, "the libraries hold a 200-byte record");
static_assert(offsetof(SdkCallbackContext, ownerWindow) == 0, "ownerWindow comes first");
