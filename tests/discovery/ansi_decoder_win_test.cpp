// The Windows code-page decoder: ASCII texts convert unchanged in both code
// pages, and the name and MAC limits hold on top of it.
#include "discovery/ansi_decoder_win.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

TEST(WindowsAnsiDecoder, AsciiConvertsUnchanged) {
  const WindowsAnsiDecoder decoder;
  EXPECT_EQ(decoder.ThreadAnsi("192.168.1.20"), L"192.168.1.20");
  EXPECT_EQ(decoder.SystemAnsi("Front door"), L"Front door");
  EXPECT_EQ(decoder.ThreadAnsi(""), L"");
  EXPECT_EQ(decoder.SystemAnsi(std::string_view("ab\0cd", 5)), std::wstring(L"ab\0cd", 5));
}

TEST(WindowsAnsiDecoder, LimitsCountTheTerminator) {
  const WindowsAnsiDecoder decoder;
  EXPECT_EQ(SystemAnsiWithin(decoder, std::string(126, 'f'), kMaxNameWideChars), std::wstring(126, L'f'));
  EXPECT_EQ(SystemAnsiWithin(decoder, std::string(127, 'f'), kMaxNameWideChars), L"");
  EXPECT_EQ(SystemAnsiWithin(decoder, std::string(14, 'A'), kMaxOnvifMacWideChars), std::wstring(14, L'A'));
  EXPECT_EQ(SystemAnsiWithin(decoder, std::string(15, 'A'), kMaxOnvifMacWideChars), L"");
}

}  // namespace
}  // namespace tessaly
