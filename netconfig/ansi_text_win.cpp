// Wide-to-ANSI conversion sized for the converted form, which under a
// multi-byte code page can be longer than the character count.
#include "netconfig/ansi_text_win.h"

#include <windows.h>

#include <climits>

namespace {

std::string ToCodePage(UINT codePage, const std::wstring& text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return std::string();
  const int length = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string converted(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), length, &converted[0], needed, nullptr, nullptr);
  return converted;
}

}  // namespace

std::string ThreadAnsiText(const std::wstring& text) { return ToCodePage(CP_THREAD_ACP, text); }

std::string SystemAnsiText(const std::wstring& text) { return ToCodePage(CP_ACP, text); }

std::wstring WideFromAscii(const std::string& text) { return std::wstring(text.begin(), text.end()); }
