// Parsing the console program's arguments into a Command. Options are
// "--name value" or "--name=value"; each may appear once; a value that
// starts with "--" must use the "=" form. Values are checked for form here
// (addresses, ports, on/off, counts); what depends on the device is checked
// later (cli/change_check.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

constexpr wchar_t kProgramName[] = L"TessalyCli";

struct ParsedCommandLine {
  std::optional<Command> command;          // set when the line was understood
  std::wstring error;                      // otherwise: one line saying what is wrong
  std::optional<CommandName> commandName;  // the command the error belongs to, when known

  // The error as printed: "TessalyCli set: <error>" and a line pointing to
  // the matching --help. Exit status 2 goes with it.
  std::wstring UsageErrorText() const;
};

// `args` are the arguments after the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::wstring>& args);

}  // namespace tessaly::cli
