// Progress bar and percentage lines.
#include "cli/progress_text.h"

#include <algorithm>
#include <cstdio>

namespace tessaly::cli {

std::string ProgressText::Update(int percent) {
  percent = std::clamp(percent, 0, 100);
  // shown_ is -1 before the first call and after Finish, and no clamped value equals -1, so the
  // first Update after either always returns text, even for 0.
  if (percent == shown_) return "";
  shown_ = percent;
  char number[8];
  std::snprintf(number, sizeof number, "%3d%%", percent);
  if (style_ == ProgressStyle::kPlainLines) return std::to_string(percent) + "%\n";
  // Integer arithmetic truncates: a 40-cell bar at 45% fills 40 * 45 / 100 = 18 cells and pads
  // with 22 spaces.
  const std::size_t filled = barWidth_ * static_cast<std::size_t>(percent) / 100;
  return "\r[" + std::string(filled, '#') + std::string(barWidth_ - filled, ' ') + "] " + number;
}

std::string ProgressText::Finish() {
  const bool drawn = style_ == ProgressStyle::kConsoleBar && shown_ >= 0;
  shown_ = -1;
  return drawn ? "\n" : "";
}

}  // namespace tessaly::cli
