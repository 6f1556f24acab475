// Window capture from the screen DC and PNG writing through GDI+.
#include "tests/e2e/driver/screenshot_win.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "tests/e2e/driver/wait_win.h"

namespace tessaly::e2e {

COLORREF Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return RGB(0, 0, 0);
  // Pixels are stored as 0x00RRGGBB, but COLORREF orders the bytes the other way (0x00BBGGRR), so
  // each channel is taken out and rebuilt through RGB.
  std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

Picture CaptureWindow(HWND window) {
  Picture picture;
  RECT rect{};
  if (!::GetWindowRect(window, &rect)) return picture;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // A minimised or zero-sized window gives an empty picture with width 0, which CaptureSettled
  // never accepts.
  if (width <= 0 || height <= 0) return picture;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr && bits != nullptr) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    // The copy is taken from the screen at the window's screen position, so whatever covers the
    // window on screen is captured too.
    if (::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY)) {
      ::GdiFlush();
      // GdiFlush runs before this, so GDI has finished writing the section's bits before they are
      // read here.
      const auto* source = static_cast<const std::uint32_t*>(bits);
      picture.width = width;
      picture.height = height;
      picture.pixels.assign(source, source + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      // The high byte of a 32-bit BI_RGB pixel is not a colour, so it is cleared; otherwise two
      // equal screens could compare unequal, and At and the pixel layout rely on 0x00RRGGBB.
      for (std::uint32_t& p : picture.pixels) p &= 0x00FFFFFFu;
    }
    ::SelectObject(memory, old);
  }
  if (bitmap != nullptr) ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return picture;
}

bool CaptureSettled(HWND window, DWORD timeoutMs, DWORD settleMs, Picture& picture,
                    const std::function<bool(const Picture&)>& painted) {
  Picture previous;
  return WaitUntil(
      [&] {
        // On the first round `previous` takes the caller's picture; after that, each round keeps
        // the last capture and takes a new one.
        previous = std::move(picture);
        picture = CaptureWindow(window);
        // A failed capture has width 0, so two failures in a row never count as a settled screen;
        // `painted` is only asked once two captures are equal.
        return picture.width > 0 && picture.pixels == previous.pixels && (!painted || painted(picture));
      },
      timeoutMs, settleMs);
}

namespace {

bool PngEncoder(CLSID* clsid) {
  UINT count = 0;
  UINT size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  // The encoder records are followed by the strings they point to, so the buffer is sized in bytes
  // by GetImageEncodersSize, not by count records.
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (std::wstring(codecs[i].MimeType) == L"image/png") {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

bool SavePng(const Picture& picture, const std::wstring& path) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  bool saved = false;
  {
    // The Bitmap constructor takes a non-const pointer to the pixels, so a local copy is handed to
    // it; the stride is width * 4 bytes, and PixelFormat32bppRGB ignores the cleared high byte.
    std::vector<std::uint32_t> pixels = picture.pixels;
    Gdiplus::Bitmap bitmap(picture.width, picture.height, picture.width * 4, PixelFormat32bppRGB,
                           reinterpret_cast<BYTE*>(pixels.data()));
    CLSID png{};
    saved = PngEncoder(&png) && bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
  }
  // The bitmap lives in the inner scope so that it is destroyed before GDI+ shuts down.
  Gdiplus::GdiplusShutdown(token);
  return saved;
}

std::wstring ScreenshotFolder() {
  const char* value = std::getenv("TESSALY_E2E_SCREENSHOTS");
  if (value == nullptr || *value == '\0') return {};
  std::wstring folder(value, value + std::strlen(value));
  for (wchar_t& c : folder) {
    if (c == L'/') c = L'\\';
  }
  // Example: "/tmp/shots" becomes "\tmp\shots", then "Z:\tmp\shots", then "Z:\tmp\shots\"; Z: is
  // the drive that Wine maps to the Unix root by default, and indexing [0] is safe because empty
  // values returned earlier.
  if (folder[0] == L'\\') folder = L"Z:" + folder;
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

}  // namespace tessaly::e2e
