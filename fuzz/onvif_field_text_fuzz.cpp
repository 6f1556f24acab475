// Fuzzes the cutting of a device's text into a record's fixed field. The
// first byte is the field size; the rest is the UTF-8 text (valid or not).
// The encoder stands for a double-byte ANSI code page: ASCII stays one
// byte, everything else takes two. The result must fit with its
// terminator, be the encoding of a run of whole leading characters, and be
// the longest such run that fits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devlibs/onvif/core/field_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// One byte per ASCII character and "\x81\x40" for any other, counting
// characters as the cutting does (a lead byte with its continuation bytes).
std::string DoubleByte(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (i > 0 && IsContinuation(utf8[i])) continue;
    if (static_cast<unsigned char>(utf8[i]) < 0x80 && (i + 1 >= utf8.size() || !IsContinuation(utf8[i + 1]))) {
      out.push_back(utf8[i]);
    } else {
      out += "\x81\x40";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly::onvif;
  if (size == 0) return 0;
  const std::size_t field = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string fitted = FitToField(text, field, &DoubleByte);
  Check(field == 0 ? fitted.empty() : fitted.size() <= field - 1);

  // The run of leading characters it encodes, and that one more would not fit.
  std::size_t characters = 0;
  while (characters <= text.size() && DoubleByte(Utf8Prefix(text, characters)).size() < fitted.size()) ++characters;
  Check(DoubleByte(Utf8Prefix(text, characters)) == fitted);
  const std::string_view longer = Utf8Prefix(text, characters + 1);
  if (longer.size() > Utf8Prefix(text, characters).size() && field > 0) {
    Check(DoubleByte(longer).size() > field - 1);
  }
  return 0;
}
