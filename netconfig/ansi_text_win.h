// Wide texts of the window as the 8-bit texts that go into datagrams, library
// records and URLs: the calling thread's ANSI code page for the modify
// requests and login records, the system's for the web queries.
#pragma once

#include <string>

std::string ThreadAnsiText(const std::wstring& text);
std::string SystemAnsiText(const std::wstring& text);

// The wide form of an ASCII text such as a dotted address.
std::wstring WideFromAscii(const std::string& text);
