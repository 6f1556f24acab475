// The upgrade's progress as text for standard error: a bar redrawn in place
// on a console, plain percentage lines for a pipe or a log file. Only text:
// the caller says which kind its stream is and writes what comes back.
#pragma once

#include <cstddef>
#include <string>

namespace tessaly::cli {

enum class ProgressStyle { kConsoleBar, kPlainLines };

constexpr std::size_t kDefaultBarWidth = 40;

class ProgressText {
 public:
  explicit ProgressText(ProgressStyle style, std::size_t barWidth = kDefaultBarWidth)
      : style_(style), barWidth_(barWidth) {}

  // The text for a new value (clamped to 0..100): the bar, starting with a
  // carriage return, "\r[#########               ]  45%"; or the line
  // "45%\n". Empty when the value is the one last shown.
  std::string Update(int percent);

  // Ends the display: the line end a drawn bar still needs; empty otherwise.
  std::string Finish();

 private:
  ProgressStyle style_;
  std::size_t barWidth_;
  int shown_ = -1;
};

}  // namespace tessaly::cli
