// MultiByteToWideChar behind the core's AnsiDecoder interface.
#include "discovery/ansi_decoder_win.h"

#include <windows.h>

#include <climits>

namespace tessaly {

namespace {

// Two passes: the first call only measures the wide length, the second writes into a string of
// that size.
std::wstring Convert(UINT codePage, std::string_view text) noexcept {
  try {
    // Empty text gives the empty text; a text longer than INT_MAX cannot be passed as the int
    // length.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int length = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    // 0 or less means the bytes could not be converted.
    if (needed <= 0) return {};
    // A failed allocation throws here and is turned into the empty text below, which keeps the
    // function noexcept.
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    const int written = MultiByteToWideChar(codePage, 0, text.data(), length, &wide[0], needed);
    if (written <= 0) return {};
    // The string is trimmed to what the second call actually wrote.
    wide.resize(static_cast<std::size_t>(written));
    return wide;
  } catch (...) {
    return {};
  }
}

}  // namespace

// CP_THREAD_ACP follows the calling thread's code page.
std::wstring WindowsAnsiDecoder::ThreadAnsi(std::string_view text) const { return Convert(CP_THREAD_ACP, text); }

// CP_ACP follows the system code page.
std::wstring WindowsAnsiDecoder::SystemAnsi(std::string_view text) const { return Convert(CP_ACP, text); }

}  // namespace tessaly
