// Where the skin images live: the folder "Skin\" beside the executable.
#pragma once

#include <string>

// The executable's directory with a trailing backslash. The module path goes
// through its short form and back to its long form, so a path given in 8.3
// form still names the real folder.
std::wstring ExecutableDirectory();
// ExecutableDirectory() + "Skin\" + fileName.
std::wstring SkinFile(const std::wstring& fileName);
