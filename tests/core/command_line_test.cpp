// The "-Soft" start-up switch compares the whole command-line tail exactly.
#include "core/command_line.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// The tail starts after the program name, quoted or not, and one blank or tab. A second blank
// stays in the tail. An unclosed quote leaves no tail.
TEST(CommandLineTail, FollowsTheProgramNameAndOneBlank) {
  struct Case {
    const wchar_t* line;
    const wchar_t* tail;
  } cases[] = {
      {L"Tessaly.exe -Soft", L"-Soft"},
      {L"\"C:\\Program Files\\Tessaly\\Tessaly.exe\" -Soft", L"-Soft"},
      {L"\"C:\\Program Files\\Tessaly\\Tessaly.exe\"", L""},
      {L"Tessaly.exe", L""},
      {L"Tessaly.exe  -Soft", L" -Soft"},
      {L"Tessaly.exe\t-Soft x", L"-Soft x"},
      {L"\"unterminated -Soft", L""},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineTail(c.line), c.tail) << c.line;
}

// The match is case-sensitive and the whole tail must equal "-Soft", with no trimming of blanks or
// extra words.
TEST(IsSoftStart, OnlyTheExactWordCounts) {
  EXPECT_TRUE(IsSoftStart(L"-Soft"));
  for (const wchar_t* tail : {L"-soft", L" -Soft", L"-Soft ", L"-Soft x", L"", L"-SOFT", L"Soft"}) {
    EXPECT_FALSE(IsSoftStart(tail)) << tail;
  }
}

}  // namespace
}  // namespace tessaly
