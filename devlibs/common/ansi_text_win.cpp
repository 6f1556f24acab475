// ANSI fields to UTF-8 and back through the wide form.
#include "devlibs/common/ansi_text_win.h"

#include <windows.h>

#include <cstring>

namespace tessaly::devlibs {

namespace {

std::wstring Widen(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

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
  std::size_t length = 0;
  while (length < fieldSize && field[length] != '\0') ++length;
  return Narrow(Widen(std::string(field, length), CP_ACP), CP_UTF8);
}

void Utf8ToAnsiField(const std::string& text, char* field, std::size_t fieldSize) {
  if (fieldSize == 0) return;
  std::memset(field, 0, fieldSize);
  std::wstring wide = Widen(text, CP_UTF8);
  std::string ansi = Narrow(wide, CP_ACP);
  // Whole characters only: a double-byte character is never cut in half.
  while (ansi.size() >= fieldSize && !wide.empty()) {
    wide.pop_back();
    ansi = Narrow(wide, CP_ACP);
  }
  if (ansi.size() < fieldSize) std::memcpy(field, ansi.data(), ansi.size());
}

}  // namespace tessaly::devlibs
