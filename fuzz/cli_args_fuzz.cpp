// Fuzzes the console program's command line and password input: the input
// is the arguments separated by zero bytes, each read as UTF-8 (as the
// Windows program gets them from its wide command line); the whole input is
// also handed over as standard input for --password-stdin.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line_args.h"
#include "cli/help_texts.h"
#include "cli/password_source.h"
#include "cli/utf8_text.h"

namespace {

using namespace tessaly::cli;

void Require(bool condition) {
  if (!condition) std::abort();
}

const Credentials* CredentialsOf(const Command& command) {
  if (const auto* c = std::get_if<SearchCommand>(&command)) return &c->credentials;
  if (const auto* c = std::get_if<SetCommand>(&command)) return &c->credentials;
  if (const auto* c = std::get_if<UpgradeCommand>(&command)) return &c->credentials;
  if (const auto* c = std::get_if<BatchCommand>(&command)) return &c->credentials;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::wstring> args;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start || end < text.size()) args.push_back(Utf8ToWide(text.substr(start, end - start)).value_or(L"?"));
    start = end + 1;
  }
  const ParsedCommandLine parsed = ParseCommandLine(args);
  Require(parsed.command.has_value() != !parsed.error.empty());
  if (!parsed.command) {
    Require(!parsed.UsageErrorText().empty());
    return 0;
  }
  if (const auto* help = std::get_if<HelpCommand>(&*parsed.command)) {
    Require(!HelpText(help->topic).empty());
    return 0;
  }
  if (const auto* set = std::get_if<SetCommand>(&*parsed.command)) {
    Require(!set->change.Empty());
    Require(set->device.mac.has_value() != set->device.ip.has_value());
  }
  const Credentials* credentials = CredentialsOf(*parsed.command);
  Require(credentials != nullptr);
  const ResolvedPassword password =
      ResolvePassword(*credentials, text.substr(0, kMaxPasswordInputBytes), std::wstring(L"env"));
  Require(password.error.empty() || password.password.empty());
  return 0;
}
