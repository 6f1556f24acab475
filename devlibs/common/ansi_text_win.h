// Texts between the program's ANSI code page and the UTF-8 devices speak,
// for the device libraries: the program hands them ANSI fields and reads
// ANSI fields back; on the wire every text is UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace tessaly::devlibs {

// ANSI text of at most `fieldSize` bytes (stopping at the first zero) to UTF-8.
std::string AnsiFieldToUtf8(const char* field, std::size_t fieldSize);
// UTF-8 to ANSI, written zero-terminated into a field of `fieldSize` bytes;
// a text too long keeps its first whole characters (FitToField), in time
// that grows with the field, not with the text.
void Utf8ToAnsiField(const std::string& text, char* field, std::size_t fieldSize);

}  // namespace tessaly::devlibs
