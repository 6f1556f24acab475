// The window's outcome texts as exit statuses, and the upgrade's progress
// as console text.
#include <gtest/gtest.h>

#include "cli/exit_status.h"
#include "cli/progress_text.h"

namespace tessaly::cli {
namespace {

// Each window text maps to one exit status: 0 for success, including the empty message an upgrade
// shows, 2 for input the panel refuses, 3 for a rejected password, 4 when the device does not
// answer, and 1 for every other failure. Any text the table does not know also gets 1.
TEST(ExitStatus, EveryWindowOutcomeText) {
  const struct {
    const wchar_t* text;
    int status;
  } cases[] = {
      {L"Modify Success", 0},
      {L"", 0},  // an upgrade's success shows no message
      {L"Please enter the administrator account!", 2},
      {L"Enter password no more than 31 character!", 2},
      {L"Invalid IP address", 2},
      {L"The port is repeated!", 2},
      {L"the effective value of RTSP port is 554 or from 1025 to 65534", 2},
      {L"The effective value of HTTP port is 80 or from 1025 to 65534", 2},
      {L"Invalid Netmask address", 2},
      {L"IP address and gate way are not in the same network segment! are you sure modify?", 2},
      {L"Please choose the device!", 2},
      {L"Please select file!", 2},
      {L"Invalid uploading file!", 2},
      {L"Upgrade package error!", 2},
      {L"Password error!", 3},
      {L"\u5BC6\u7801\u9519\u8BEF", 3},
      {L"Recv Timeout!", 4},
      {L"Connect fail!", 4},
      {L"Modify Failed", 1},
      {L"Recv Error!", 1},
      {L"Upload file failed!", 1},
      {L"Upgrade fail!", 1},
      {L"Upgrade failed!", 1},
      {L"the device is upgrading!!", 1},
      {L"Onvif Device does not support to upgrade!!", 1},
      {L"password error!", 1},  // texts compare exactly
      {L"something new", 1},
  };
  // Wide text does not print readably in a gtest message, so the failing case is identified by the
  // length of its text instead; the empty-text case shows 0.
  for (const auto& c : cases) {
    EXPECT_EQ(ToInt(ExitStatusOfWindowText(c.text)), c.status) << std::wstring(c.text).size();
  }
}

// A success gives way to the other status, and two equal statuses keep that status. Two different
// failure statuses, such as kNoAnswer and kBadInput, collapse to the general kFailure.
TEST(ExitStatus, Combine) {
  EXPECT_EQ(CombineExitStatus(ExitStatus::kSuccess, ExitStatus::kNoAnswer), ExitStatus::kNoAnswer);
  EXPECT_EQ(CombineExitStatus(ExitStatus::kNoAnswer, ExitStatus::kSuccess), ExitStatus::kNoAnswer);
  EXPECT_EQ(CombineExitStatus(ExitStatus::kNoAnswer, ExitStatus::kNoAnswer), ExitStatus::kNoAnswer);
  EXPECT_EQ(CombineExitStatus(ExitStatus::kNoAnswer, ExitStatus::kBadInput), ExitStatus::kFailure);
}

// The bar here is 10 cells wide. At 45% it fills 4 cells, because 45 * 10 / 100 = 4.5 truncates to
// 4. Repeating the last value yields an empty string. Values above 100 clamp to 100 and values
// below 0 clamp to 0. Each drawn bar starts with a carriage return so it overwrites the previous
// one. Finish adds a newline only if a bar was drawn.
TEST(ProgressText, ConsoleBarRedrawsInPlace) {
  ProgressText bar(ProgressStyle::kConsoleBar, 10);
  EXPECT_EQ(bar.Update(0), "\r[          ]   0%");
  EXPECT_EQ(bar.Update(45), "\r[####      ]  45%");
  EXPECT_EQ(bar.Update(45), "");
  EXPECT_EQ(bar.Update(150), "\r[##########] 100%");
  EXPECT_EQ(bar.Update(-5), "\r[          ]   0%");  // a failed upgrade drops to 0
  EXPECT_EQ(bar.Finish(), "\n");
  EXPECT_EQ(ProgressText(ProgressStyle::kConsoleBar).Finish(), "");  // nothing drawn, nothing to end
}

// The plain style writes one "N%" line each time the value changes and needs no closing text,
// which suits output that is not a terminal. The repeated 0, 10 and 100 each appear once.
TEST(ProgressText, PlainLinesOnlyWhenTheValueChanges) {
  ProgressText lines(ProgressStyle::kPlainLines);
  std::string out;
  for (int percent : {0, 0, 10, 10, 50, 98, 100, 100}) out += lines.Update(percent);
  EXPECT_EQ(out, "0%\n10%\n50%\n98%\n100%\n");
  EXPECT_EQ(lines.Finish(), "");
}

}  // namespace
}  // namespace tessaly::cli
