// The readers of field texts: the atoi-like integer of the port and type
// fields, and the three readings of a dotted address (strict, the checks'
// "%u.%u.%u.%u", and the device list's sort and row click).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/byte_io.h"
#include "core/dotted_address.h"
#include "core/field_integer.h"

namespace tessaly {
namespace {

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

TEST(ReadFieldInteger, ReadsLikeAtoi) {
  const struct {
    const wchar_t* text;
    int value;
  } cases[] = {
      {L"80", 80},
      {L"  8080", 8080},
      {L"+554", 554},
      {L"-1", -1},
      {L"12ab", 12},
      {L"", 0},
      {L"abc", 0},
      {L"\t7", 7},
      {L"0065535", 65535},
      {L"99999999999", INT_MAX},
      {L"-99999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFieldInteger(c.text), c.value) << c.text;
}

TEST(DottedTextToAddress, CombinesFourNumbers) {
  const struct {
    const char* text;
    std::uint32_t value;
  } cases[] = {
      {"192.168.1.20", Ip(192, 168, 1, 20)},
      {"0.0.0.0", 0},
      {"255.255.255.255", 0xFFFFFFFF},
      {" 10.0.0.1", Ip(10, 0, 0, 1)},
      {"1.2.3", Ip(1, 2, 3, 0)},
      {"", 0},
      {"1.2.3.4xyz", Ip(1, 2, 3, 4)},
      {"1..3.4", Ip(1, 0, 0, 0)},
      // Numbers above 255 are combined in 32-bit arithmetic, not cut.
      {"0.0.1.256", Ip(0, 0, 2, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(DottedTextToAddress(c.text), c.value) << c.text;
}

TEST(DottedToNumber, Cases) {
  const std::pair<const wchar_t*, std::uint32_t> cases[] = {
      {L"192.168.1.20", 0xC0A80114},
      {L"0.0.0.0", 0x00000000},
      {L"255.255.255.255", 0xFFFFFFFF},
      {L"1.2.3.256", 0x01020300},  // each number keeps its low 8 bits
      {L"1.2.3.0", 0x01020300},
      {L"300.2.3.4", 0x2C020304},
      {L"42", 0x0000002A},  // no dot: 0.0.0.n
      {L"298", 0x0000002A},
      {L"", 0x00000000},
      {L" 10. 20.\t30.  40", 0x0A141E28},
      {L"+1.-1.2.3", 0x01FF0203},
      {L"- 5.0.0.0", 0x00000000},  // a sign must be followed by digits
      {L"5 .0.0.0", 0x05000000},
      {L"1..3.4", 0x01000304},
      {L".2.3.4", 0x00020304},
      {L"1.2.3.", 0x01020300},
      {L"...", 0x00000000},
      {L"1.2", 0x01000102},    // too few dots: the third piece starts over at 0
      {L"1.2.3", 0x01020001},  // and the fourth runs from 0 to the end
      {L"1.2.3.4.5", 0x01020304},
      {L"a.b.c.d", 0x00000000},
      {L"12abc.7x.8.9z", 0x0C070809},
      {L"99999999999.0.0.0", 0xFF000000},   // saturates at 2147483647
      {L"-99999999999.0.0.0", 0x00000000},  // saturates at -2147483648
      {L"5.1.30.5", 0x05011E05},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(DottedToNumber(text), value) << ::testing::PrintToString(std::wstring(text));
}

TEST(ParseDottedAddress, OnlyFourNumbersOfUpToThreeDigits) {
  const struct {
    const char* text;
    bool ok;
    std::uint32_t value;
  } cases[] = {
      {"192.168.1.20", true, Ip(192, 168, 1, 20)},
      {"255.255.255.0", true, Ip(255, 255, 255, 0)},
      {"0.0.0.0", true, 0},
      {"010.001.000.255", true, Ip(10, 1, 0, 255)},
      {"1.2.3", false, 0},
      {"1.2.3.4.5", false, 0},
      {"256.1.1.1", false, 0},
      {"1..2.3", false, 0},
      {" 1.2.3.4", false, 0},
      {"1.2.3.4 ", false, 0},
      {"0001.2.3.4", false, 0},
      {"1.2.3.-4", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(ParseDottedAddress(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 0xDEADBEEF) << c.text << ": a refused text leaves the value";
    std::wstring wide(c.text, c.text + std::char_traits<char>::length(c.text));
    std::uint32_t wideValue = 0;
    EXPECT_EQ(ParseDottedAddress(wide, wideValue), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(DottedText(wideValue), DottedText(c.value));
    }
  }
  std::uint32_t value = 0;
  EXPECT_FALSE(ParseDottedAddress(std::wstring(L"192.168.0.5\x0661"), value)) << "a digit of another script";
}

}  // namespace
}  // namespace tessaly
