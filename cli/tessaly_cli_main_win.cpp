// TessalyCli.exe: the console front end. Reads the command line, starts
// Winsock and the device libraries as the window does, runs one command and
// exits with its status (docs/cli.md).
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

#include "cli/command_line_args.h"
#include "cli/console_commands_win.h"
#include "cli/console_io_win.h"
#include "cli/help_texts.h"
#include "devlibs/device_sdk.h"
#include "devlibs/onvif_lib.h"

namespace {

using namespace tessaly::cli;

std::vector<std::wstring> Arguments() {
  std::vector<std::wstring> args;
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
  ::LocalFree(argv);
  return args;
}

// Winsock and the two device libraries the commands use, for the life of the
// run, with the wait times the window gives them.
class NetworkLibraries {
 public:
  NetworkLibraries() {
    WSADATA data{};
    m_winsock = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    QV_NET_Startup();
    QV_NET_SetWaitTime(5, 0, 10);
    TM_NET_Startup();
    TM_NET_SetWaitTime(5, 0, 10);
  }
  ~NetworkLibraries() {
    QV_NET_Cleanup();
    TM_NET_Cleanup();
    if (m_winsock) ::WSACleanup();
  }
  NetworkLibraries(const NetworkLibraries&) = delete;
  NetworkLibraries& operator=(const NetworkLibraries&) = delete;
  bool ready() const { return m_winsock; }

 private:
  bool m_winsock = false;
};

ExitStatus Run(const Command& command) {
  if (const auto* help = std::get_if<HelpCommand>(&command)) {
    StandardOutput().Write(HelpText(help->topic));
    return ExitStatus::kSuccess;
  }
  NetworkLibraries libraries;
  if (!libraries.ready()) {
    StandardError().Line(L"TessalyCli: Winsock 2.2 could not start");
    return ExitStatus::kFailure;
  }
  // The engines end their threads before the libraries are cleaned up: each
  // command's engines live inside its call.
  if (const auto* search = std::get_if<SearchCommand>(&command)) return RunSearchCommand(*search);
  if (const auto* set = std::get_if<SetCommand>(&command)) return RunSetCommand(*set);
  if (const auto* upgrade = std::get_if<UpgradeCommand>(&command)) return RunUpgradeCommand(*upgrade);
  return RunBatchCommand(std::get<BatchCommand>(command));
}

}  // namespace

int main() {
  try {
    const ParsedCommandLine parsed = ParseCommandLine(Arguments());
    if (!parsed.command) {
      StandardError().Write(parsed.UsageErrorText());
      return ToInt(ExitStatus::kBadInput);
    }
    return ToInt(Run(*parsed.command));
  } catch (const std::exception& error) {
    StandardError().Write(std::string("TessalyCli: internal error: ") + error.what() + "\n");
  } catch (...) {
    StandardError().Line(L"TessalyCli: internal error");
  }
  return ToInt(ExitStatus::kFailure);
}
