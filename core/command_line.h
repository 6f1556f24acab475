// The command-line tail: what follows the program name on the process's
// command line, as the start-up switch compares it.
#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// The text after the program name and the one blank (space or tab) that
// separates them. A quoted program name ends at its closing quote. Further
// blanks belong to the tail, so "prog  -Soft" has the tail " -Soft".
std::wstring CommandLineTail(std::wstring_view commandLine);

// The start-up switch: the whole tail is exactly "-Soft" (case-sensitive).
bool IsSoftStart(std::wstring_view tail);

}  // namespace tessaly
