// The search-mode setting: Account.ini beside the executable, section
// "SEARCHTYPE", key "TYPE": "0" = Old, "1" = New; missing means Old.
#pragma once

#include <string>

std::wstring AccountIniPath();
// The stored integer, 0 when the file, section or key is missing.
int ReadSearchType();
// Writes "0" or "1"; the result is not examined (a failed write leaves the
// old value, and the restarted program comes up in the old mode).
void WriteSearchType(int type);
