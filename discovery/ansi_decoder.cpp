// Latin-1 decoder and the bounded system-code-page conversion.
#include "discovery/ansi_decoder.h"

namespace tessaly {

namespace {

std::wstring Widen(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

}  // namespace

std::wstring Latin1Decoder::ThreadAnsi(std::string_view text) const { return Widen(text); }

std::wstring Latin1Decoder::SystemAnsi(std::string_view text) const { return Widen(text); }

std::wstring SystemAnsiWithin(const AnsiDecoder& decoder, std::string_view text, std::size_t maxWideChars) {
  std::wstring wide = decoder.SystemAnsi(text);
  // The limit counts the terminating zero, as a fixed wide buffer would.
  if (wide.size() >= maxWideChars) return {};
  return wide;
}

}  // namespace tessaly
