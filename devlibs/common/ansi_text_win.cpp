// ANSI fields to UTF-8 and back through the wide form.
#include "devlibs/common/ansi_text_win.h"

#include <windows.h>

#include <cstring>
#include <string_view>

#include "devlibs/onvif/core/field_text.h"
#include "devlibs/onvif/core/secret_text.h"

namespace tessaly::devlibs {

namespace {

// Two passes: the first asks only for the wide length, the second fills a buffer of that size; an
// empty text or a length of 0 or less gives an empty result.
std::wstring Widen(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// Uses the same two-pass sizing as Widen, in the other direction.
std::string Narrow(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return {};
  const int length =
      WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace

std::string AnsiFieldToUtf8(const char* field, std::size_t fieldSize) {
  // The length stops at fieldSize even without a zero byte, so a full field is never read past its
  // end.
  std::size_t length = 0;
  while (length < fieldSize && field[length] != '\0') ++length;
  // The field may hold a password: the wide copy is wiped.
  std::wstring wide = Widen(std::string_view(field, length), CP_ACP);
  std::string utf8 = Narrow(wide, CP_UTF8);
  onvif::WipeText(wide);
  return utf8;
}

void Utf8ToAnsiField(const std::string& text, char* field, std::size_t fieldSize) {
  // A zero-size field is left untouched.
  if (fieldSize == 0) return;
  // The field is zero-filled first, so whatever FitToField returns that is shorter than the field
  // is followed by zero bytes.
  std::memset(field, 0, fieldSize);
  // Whole characters only: a double-byte character is never cut in half.
  const std::string ansi = onvif::FitToField(text, fieldSize, [](std::string_view utf8) {
    // This is the conversion handed to FitToField: UTF-8 to wide to the ANSI code page.
    return Narrow(Widen(utf8, CP_UTF8), CP_ACP);
  });
  std::memcpy(field, ansi.data(), ansi.size());
}

}  // namespace tessaly::devlibs
