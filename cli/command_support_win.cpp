// Password, mode, failure text and the device search the commands share.
#include "cli/command_support_win.h"

#include "cli/console_io_win.h"
#include "cli/password_source.h"

namespace tessaly::cli {

std::optional<std::wstring> CommandPassword(const Credentials& credentials) {
  const std::string input = credentials.source == PasswordSource::kStandardInput
                                ? ReadStandardInputLine(kMaxPasswordInputBytes)
                                : std::string();
  const ResolvedPassword resolved = ResolvePassword(credentials, input, EnvironmentValue(kPasswordVariable));
  if (!resolved.error.empty()) {
    Fail(resolved.error, ExitStatus::kBadInput);
    return std::nullopt;
  }
  return resolved.password;
}

ProtocolFamily ModeOf(const SearchOptions& options) {
  return options.oldProtocol ? ProtocolFamily::Old : ProtocolFamily::New;
}

ExitStatus Fail(const std::wstring& text, ExitStatus status) {
  StandardError().Line(text);
  return status;
}

ExitStatus SearchForDevice(DeviceSearch& search, const SearchOptions& options, const std::wstring& user,
                           const std::wstring& password, const DeviceSelector& selector,
                           std::vector<ConsoleDevice>& devices, const ConsoleDevice*& found) {
  found = nullptr;
  if (!search.Start()) return Fail(L"The search could not start its receivers", ExitStatus::kFailure);
  devices = search.Run(options.seconds, user, password, [&](const std::vector<ConsoleDevice>& so_far) {
    return FindDevice(so_far, selector) != nullptr;
  });
  found = FindDevice(devices, selector);
  if (found != nullptr) return ExitStatus::kSuccess;
  return Fail(L"No device " + SelectorText(selector) + L" answered the search", ExitStatus::kNoAnswer);
}

}  // namespace tessaly::cli
