// Cutting device texts to the record's fixed fields: whole characters only,
// a terminator always, and a cost in proportion to the field however long
// the text. The encoder here stands for a double-byte ANSI code page.
#include <gtest/gtest.h>

#include <string>

#include "devlibs/onvif/core/field_text.h"

namespace tessaly::onvif {
namespace {

// ASCII stays one byte, "?" for what a code page lacks (U+00C9 É here);
// every other character takes two bytes, as in a double-byte code page.
struct DoubleByteEncoder {
  int* calls;
  std::size_t* charactersConverted;
  std::string operator()(std::string_view utf8) const {
    ++*calls;
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
      const unsigned char lead = static_cast<unsigned char>(utf8[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const std::string_view character = utf8.substr(i, length);
      if (lead < 0x80) {
        out += character;
      } else if (character == "\xC3\x89") {
        out += '?';
      } else {
        out += "\x81\x40";
      }
      i += length;
      ++*charactersConverted;
    }
    return out;
  }
};

struct FitCase {
  const char* name;
  std::string text;
  std::size_t field;
  std::string expected;
};

TEST(FitToField, KeepsWholeCharactersAndRoomForTheTerminator) {
  const std::string kanji = "\xE6\x97\xA5";  // U+65E5, two bytes encoded
  const FitCase cases[] = {
      {"fits", "Gate", 16, "Gate"},
      {"exactly fills the field", "0123456789ABCDE", 16, "0123456789ABCDE"},
      {"one too long", "0123456789ABCDEF", 16, "0123456789ABCDE"},
      {"empty", "", 16, ""},
      {"field of one byte", "abc", 1, ""},
      {"field of none", "abc", 0, ""},
      {"a double-byte character never split", "abcd" + kanji, 6, "abcd"},
      {"double-byte characters", kanji + kanji + kanji, 6, "\x81\x40\x81\x40"},
      {"unknown character is one byte", "Caf\xC3\x89", 5, "Caf?"},
      {"four-byte sequence kept whole", "ab\xF0\x9F\x93\xB7", 4, "ab"},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    std::size_t converted = 0;
    EXPECT_EQ(FitToField(c.text, c.field, DoubleByteEncoder{&calls, &converted}), c.expected);
  }
}

// A device's name of a megabyte costs conversions of the field, not of the
// text: the text is cut first, converted once when it fits, and trimmed
// with a few conversions of at most the field when it does not.
TEST(FitToField, CostStaysWithTheFieldWhateverTheTextsLength) {
  constexpr std::size_t kField = 64;
  for (const std::string& unit : {std::string("a"), std::string("\xE6\x97\xA5")}) {
    std::string text;
    for (int i = 0; i < 1000000; ++i) text += unit;
    int calls = 0;
    std::size_t converted = 0;
    const std::string fitted = FitToField(text, kField, DoubleByteEncoder{&calls, &converted});
    EXPECT_LE(fitted.size(), kField - 1);
    EXPECT_GE(fitted.size(), kField - 2);
    EXPECT_LE(calls, 8);
    EXPECT_LE(converted, 8 * kField);
  }
}

TEST(Utf8Prefix, CountsCharactersNotBytes) {
  EXPECT_EQ(Utf8Prefix("a\xC3\xA9" "b", 2), "a\xC3\xA9");
  EXPECT_EQ(Utf8Prefix("\xC3\xA9", 5), "\xC3\xA9");
  EXPECT_EQ(Utf8Prefix("\x80\x80x", 1), "\x80\x80") << "stray continuation bytes count as one";
  EXPECT_EQ(Utf8Prefix("abc", 0), "");
}

}  // namespace
}  // namespace tessaly::onvif
