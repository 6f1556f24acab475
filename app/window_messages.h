// The main window's own messages: who posts each, and the timers through
// which its reply handlers come back for what a flood left queued.
// docs/architecture.md lists them with their handlers.
#pragma once

#include <windows.h>

// Posted by the search sink for the devices ReceiverThread found (wParam a
// wake-up, not 0) and WM_SEARCH_REPLY_EX for ReceiverThreadEx's (the window
// ignores wParam 0); WM_ONVIF_DEVICE carries one ONVIF device (wParam a
// heap block the handler frees) or the end of the ONVIF search (lParam 1).
constexpr UINT WM_SEARCH_REPLY = 1025;
constexpr UINT WM_SEARCH_REPLY_EX = 1027;
constexpr UINT WM_ONVIF_DEVICE = 1028;
// From another program, to a window started with "-Soft".
constexpr UINT WM_EXTERNAL_CLOSE = 6024;
// Posted by the device libraries' event callbacks (SdkEventCallback,
// OnvifEventCallback) through m_sdkContext.ownerWindow.
constexpr UINT WM_SDK_LOGIN_OK = 16024;
constexpr UINT WM_SDK_LOGIN_FAILED = 16025;
constexpr UINT WM_SDK_UPGRADE_STAGE0 = 16026;
constexpr UINT WM_SDK_UPGRADE_STAGE1 = 16027;
constexpr UINT WM_SDK_UPGRADE_STAGE2 = 16028;
constexpr UINT WM_SDK_DISCONNECTED = 16029;

// lParam of WM_ONVIF_DEVICE at the end of the ONVIF search.
constexpr LPARAM kOnvifSearchEnded = 1;

// Timers through which the reply handlers come back for the devices left
// queued when a flood outlasts one handler's time budget. A timer message
// comes after input and painting, so the window keeps answering meanwhile.
constexpr UINT_PTR kReplyDrainTimer = 1025;
constexpr UINT_PTR kReplyDrainTimerEx = 1027;
