// Conversion of 8-bit texts from the network or a library into wide text.
// The code pages belong to the platform, so the core only declares the
// interface; the bounded conversion rules on top of it are portable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

class AnsiDecoder {
 public:
  virtual ~AnsiDecoder() = default;
  // `text` holds no terminator. A text that cannot be converted yields the
  // empty text. Neither may throw.
  // ANSI code page of the calling thread.
  virtual std::wstring ThreadAnsi(std::string_view text) const = 0;
  // System ANSI code page.
  virtual std::wstring SystemAnsi(std::string_view text) const = 0;
};

// Maps every byte to the wide character of the same value (ISO 8859-1), for
// tests and the simulator.
class Latin1Decoder : public AnsiDecoder {
 public:
  std::wstring ThreadAnsi(std::string_view text) const override;
  std::wstring SystemAnsi(std::string_view text) const override;
};

// Room for a device name or firmware version, in wide characters including
// the terminating zero.
constexpr std::size_t kMaxNameWideChars = 127;
// Room for the MAC text of an ONVIF record, in wide characters including the
// terminating zero.
constexpr std::size_t kMaxOnvifMacWideChars = 15;

// `text` converted with the system code page when the result plus its
// terminating zero fits `maxWideChars`; otherwise the empty text.
std::wstring SystemAnsiWithin(const AnsiDecoder& decoder, std::string_view text, std::size_t maxWideChars);

}  // namespace tessaly
