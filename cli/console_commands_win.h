// The four commands of TessalyCli.exe, each run on the engines from its
// parsed command record: what they print (results on standard output, the
// window's texts and progress on standard error) and their exit status.
#pragma once

#include "cli/commands.h"
#include "cli/exit_status.h"

namespace tessaly::cli {

ExitStatus RunSearchCommand(const SearchCommand& command);
ExitStatus RunSetCommand(const SetCommand& command);
ExitStatus RunUpgradeCommand(const UpgradeCommand& command);
ExitStatus RunBatchCommand(const BatchCommand& command);

}  // namespace tessaly::cli
