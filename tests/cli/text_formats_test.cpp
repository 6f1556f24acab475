// The text building blocks of every output: UTF-8 (with UTF-16 surrogates
// under Windows), terminal widths, JSON strings, CSV fields and records,
// ISO 8601 times.
#include <gtest/gtest.h>

#include "cli/csv_text.h"
#include "cli/iso_time.h"
#include "cli/json_text.h"
#include "cli/utf8_text.h"

namespace tessaly::cli {
namespace {

// U+1F4F7 (camera) as the platform's wide text.
std::wstring Camera() {
  // Where wchar_t is 16 bits, the code point needs a surrogate pair; elsewhere it fits in one wide
  // character.
  if constexpr (sizeof(wchar_t) == 2) {
    return std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDCF7)};
  } else {
    return std::wstring(1, static_cast<wchar_t>(0x1F4F7));
  }
}

// The text covers UTF-8 sequences of one, two, three and four bytes, the last from the surrogate
// pair or single code point.
TEST(Utf8Text, EncodesAndDecodesEveryLength) {
  const std::wstring text = L"A\u00E9\u4E2D" + Camera();
  const std::string bytes = "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x93\xB7";
  EXPECT_EQ(WideToUtf8(text), bytes);
  EXPECT_EQ(Utf8ToWide(bytes), text);
}

TEST(Utf8Text, RefusesMalformedInputAndReplacesLoneSurrogates) {
  // Each input breaks a different UTF-8 rule, and any one of them makes the whole decode fail
  // rather than substitute a character.
  for (const char* bad :
       {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "a\xE4\xB8"}) {
    EXPECT_FALSE(Utf8ToWide(bad).has_value()) << bad;
  }
  // When encoding, an unpaired surrogate becomes the replacement character U+FFFD, so the output
  // is always valid UTF-8.
  const std::wstring lone(1, static_cast<wchar_t>(0xD800));
  EXPECT_EQ(WideToUtf8(L"a" + lone + L"b"),
            "a\xEF\xBF\xBD"
            "b");
}

// Widths are terminal columns, not characters: wide CJK characters and the camera count 2 each,
// and a combining mark counts 0.
TEST(Utf8Text, TerminalWidths) {
  EXPECT_EQ(DisplayWidth(L"Front Door"), 10u);
  EXPECT_EQ(DisplayWidth(L"\u524D\u95E8"), 4u);  // two CJK characters
  EXPECT_EQ(DisplayWidth(L"e\u0301"), 1u);       // e with a combining accent
  EXPECT_EQ(DisplayWidth(Camera()), 2u);
  // Cutting to width 3 drops the second CJK character whole, because keeping it would need 4
  // columns. A limit wider than the text returns it unchanged.
  EXPECT_EQ(CutToWidth(L"\u524D\u95E8A", 3), L"\u524D");  // never half a wide character
  EXPECT_EQ(CutToWidth(L"abc", 5), L"abc");
}

TEST(JsonText, EscapesWhatJsonAndJavaScriptNeed) {
  EXPECT_EQ(JsonString(L"plain"), "\"plain\"");
  EXPECT_EQ(JsonString(L"say \"hi\" \\ /"), "\"say \\\"hi\\\" \\\\ /\"");
  EXPECT_EQ(JsonString(L"\b\f\n\r\t"), "\"\\b\\f\\n\\r\\t\"");
  EXPECT_EQ(JsonString(std::wstring(L"a\0b", 3) + L"\x1F\x7F"), "\"a\\u0000b\\u001F\\u007F\"");
  EXPECT_EQ(JsonString(L"\u2028\u2029"), "\"\\u2028\\u2029\"");
  EXPECT_EQ(JsonString(L"caf\u00E9 \u524D\u95E8 " + Camera()),
            "\"caf\xC3\xA9 \xE5\x89\x8D\xE9\x97\xA8 \xF0\x9F\x93\xB7\"");
}

// A field is quoted only if it holds a comma, a quote, a CR or LF, or a leading space; quotes
// inside it are doubled. A record joins its fields with commas and ends with CRLF, and an empty
// last field leaves a trailing comma.
TEST(CsvText, QuotesOnlyWhereRfc4180Needs) {
  EXPECT_EQ(CsvField("Front Door"), "Front Door");
  EXPECT_EQ(CsvField(""), "");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
  EXPECT_EQ(CsvField("lf\nonly"), "\"lf\nonly\"");
  EXPECT_EQ(CsvField(" padded"), "\" padded\"");
  EXPECT_EQ(CsvRecord({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

// Times are milliseconds since 1970 in UTC. The cases cross the century leap-year rules, and -1
// shows that negative values round down into the previous day.
TEST(IsoTime, UtcWithMillisecondsAcrossCalendarEdges) {
  const struct {
    std::int64_t ms;
    const wchar_t* text;
  } cases[] = {
      {0, L"1970-01-01T00:00:00.000Z"},
      {1700000000123, L"2023-11-14T22:13:20.123Z"},
      {951782400000, L"2000-02-29T00:00:00.000Z"},   // leap day of a year divisible by 400
      {4107542399999, L"2100-02-28T23:59:59.999Z"},  // 2100 is no leap year
      {4107542400000, L"2100-03-01T00:00:00.000Z"},
      {-1, L"1969-12-31T23:59:59.999Z"},
      {253402300799999, L"9999-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(Iso8601Utc(c.ms), c.text) << c.ms;
}

}  // namespace
}  // namespace tessaly::cli
