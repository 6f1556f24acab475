// Password, mode, failure text and the device search the commands share.
#include "cli/command_support_win.h"

#include "cli/console_io_win.h"
#include "cli/password_source.h"

namespace tessaly::cli {

std::optional<std::wstring> CommandPassword(const Credentials& credentials) {
  // Standard input is read only for --password-stdin, and no more than kMaxPasswordInputBytes of
  // it. The environment value is always passed along, and ResolvePassword picks among the sources.
  const std::string input = credentials.source == PasswordSource::kStandardInput
                                ? ReadStandardInputLine(kMaxPasswordInputBytes)
                                : std::string();
  const ResolvedPassword resolved = ResolvePassword(credentials, input, EnvironmentValue(kPasswordVariable));
  if (!resolved.error.empty()) {
    // The reason is printed here, so callers only stop on an empty result.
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

DeviceLookup SearchForDevice(DeviceSearch& search, const SearchOptions& options, const std::wstring& user,
                             const std::wstring& password, const DeviceSelector& selector) {
  // Start must succeed before Run; if it fails, nothing is searched and the status is kFailure.
  if (!search.Start()) return {std::nullopt, Fail(L"The search could not start its receivers", ExitStatus::kFailure)};
  const std::vector<ConsoleDevice> devices =
      search.Run(options.seconds, user, password, [&](const std::vector<ConsoleDevice>& so_far) {
        return FindDevice(so_far, selector) != nullptr;
      });
  // The final list is searched again, and the match is copied into the lookup.
  if (const ConsoleDevice* found = FindDevice(devices, selector)) return {*found, ExitStatus::kSuccess};
  return {std::nullopt, Fail(L"No device " + SelectorText(selector) + L" answered the search", ExitStatus::kNoAnswer)};
}

}  // namespace tessaly::cli
