// Where a command's password comes from, so it need not stand on the
// command line: --password, the first line of standard input
// (--password-stdin), or the environment variable TESSALY_PASSWORD.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"

namespace tessaly::cli {

constexpr wchar_t kPasswordVariable[] = L"TESSALY_PASSWORD";

// The most standard input read for a password: far above the 31 characters
// the devices take, so a longer password meets the window's own length
// message instead of being cut here.
constexpr std::size_t kMaxPasswordInputBytes = 1024;

struct ResolvedPassword {
  std::wstring password;  // empty when none was given anywhere
  std::wstring error;     // set when standard input held no usable password
};

// The password of `credentials`: the --password value; else, for
// --password-stdin, `standardInput` (the bytes read, at most
// kMaxPasswordInputBytes: its first line without CR LF, UTF-8 with or
// without byte order mark); else `environmentValue` (the variable's value,
// absent when unset). Standard input that is empty, longer than the bound
// without a line end, or not UTF-8 is an error (exit status 2).
ResolvedPassword ResolvePassword(const Credentials& credentials, std::string_view standardInput,
                                 const std::optional<std::wstring>& environmentValue);

}  // namespace tessaly::cli
