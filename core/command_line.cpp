// Command-line tail and the "-Soft" switch.
#include "core/command_line.h"

namespace tessaly {

std::wstring CommandLineTail(std::wstring_view line) {
  std::size_t pos = 0;
  if (!line.empty() && line[0] == L'"') {
    std::size_t close = line.find(L'"', 1);
    pos = close == std::wstring_view::npos ? line.size() : close + 1;
  }
  while (pos < line.size() && line[pos] != L' ' && line[pos] != L'\t') ++pos;
  if (pos < line.size()) ++pos;  // the one separating blank
  return std::wstring(line.substr(pos));
}

bool IsSoftStart(std::wstring_view tail) { return tail == L"-Soft"; }

}  // namespace tessaly
