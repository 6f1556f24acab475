// Screenshots of a window as the screen shows it: its window rectangle is
// copied from the screen into 32-bit pixels, which tests sample and which can
// be written as a PNG file, into the folder TESSALY_E2E_SCREENSHOTS names.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaly::e2e {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // rows top to bottom, 0x00RRGGBB
  // The colour at (x, y), or black outside the picture.
  COLORREF At(int x, int y) const;
};

// What the screen shows inside `window`'s rectangle (top-level windows of
// other processes too: the copy is taken from the screen).
Picture CaptureWindow(HWND window);

// What the screen shows of `window` once it has finished painting: two
// captures `settleMs` apart are the same and `painted` accepts the picture.
// False, with the last capture, when that did not happen within `timeoutMs`.
bool CaptureSettled(HWND window, DWORD timeoutMs, DWORD settleMs, Picture& picture,
                    const std::function<bool(const Picture&)>& painted = nullptr);

// Writes `picture` as a PNG file through GDI+; false on failure.
bool SavePng(const Picture& picture, const std::wstring& path);

// The folder that TESSALY_E2E_SCREENSHOTS names (a Linux path), as a Windows
// path ending in a backslash; empty when the variable is not set.
std::wstring ScreenshotFolder();

}  // namespace tessaly::e2e
