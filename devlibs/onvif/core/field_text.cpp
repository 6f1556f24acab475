// Cutting UTF-8 text to a field before it is converted.
#include "devlibs/onvif/core/field_text.h"

namespace tessaly::onvif {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters of `utf8`, counted as Utf8Prefix counts them.
std::size_t CountCharacters(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (i == 0 || !IsContinuation(utf8[i])) ++count;
  }
  return count;
}

}  // namespace

std::string_view Utf8Prefix(std::string_view utf8, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; end < utf8.size() && taken < count; ++taken) {
    ++end;
    while (end < utf8.size() && IsContinuation(utf8[end])) ++end;
  }
  return utf8.substr(0, end);
}

std::string FitToField(std::string_view utf8, std::size_t fieldSize, const FieldEncoder& encode) {
  if (fieldSize <= 1) return {};
  const std::size_t room = fieldSize - 1;
  const std::string_view cut = Utf8Prefix(utf8, room);
  std::string encoded = encode(cut);
  if (encoded.size() <= room) return encoded;
  // Some characters took more than one byte. The encoded length grows with
  // the characters kept, so the longest prefix that fits is found by
  // halving: a few conversions of at most `room` characters each.
  std::size_t fits = 0;
  std::size_t tooLong = CountCharacters(cut);
  std::string best;
  while (tooLong - fits > 1) {
    const std::size_t middle = fits + (tooLong - fits) / 2;
    std::string candidate = encode(Utf8Prefix(cut, middle));
    if (candidate.size() <= room) {
      fits = middle;
      best = std::move(candidate);
    } else {
      tooLong = middle;
    }
  }
  return best;
}

}  // namespace tessaly::onvif
