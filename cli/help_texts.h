// The help the console program prints for --help: one general text and one
// per command, as docs/cli.md describes them.
#pragma once

#include <optional>
#include <string>

#include "cli/commands.h"

namespace tessaly::cli {

// UTF-8, LF line ends, at most 79 columns wide.
std::string HelpText(std::optional<CommandName> topic);

}  // namespace tessaly::cli
