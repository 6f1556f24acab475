// The typed records a command line is parsed into: one per command, each
// holding exactly what the command needs, already checked for form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "cli/device_record.h"

namespace tessaly::cli {

enum class CommandName { kSearch, kSet, kUpgrade, kBatch };
const wchar_t* CommandText(CommandName name);  // "search", "set", "upgrade", "batch"

enum class OutputFormat { kTable, kJson, kCsv };

// The search that lists devices, or that finds the device a command names.
constexpr int kDefaultSearchSeconds = 5;
constexpr int kMaxSearchSeconds = 300;
struct SearchOptions {
  bool oldProtocol = false;  // --old: the Old protocol generation instead of New (with ONVIF)
  int seconds = kDefaultSearchSeconds;
};

// Where the password comes from. kNone: neither --password nor
// --password-stdin was given; the environment variable then applies
// (ResolvePassword, cli/password_source.h).
enum class PasswordSource { kNone, kArgument, kStandardInput };

constexpr wchar_t kDefaultUser[] = L"admin";
struct Credentials {
  std::wstring user = kDefaultUser;
  PasswordSource source = PasswordSource::kNone;
  std::wstring password;  // the --password value, for kArgument only
};

// New network parameters; an absent value keeps the device's own.
struct ParameterChange {
  std::optional<std::uint32_t> ip;
  std::optional<std::uint32_t> netmask;
  std::optional<std::uint32_t> gateway;
  std::optional<std::uint32_t> dns;
  std::optional<bool> dhcp;
  std::optional<int> httpPort;
  std::optional<int> rtspPort;

  bool SetsStaticAddress() const { return ip || netmask || gateway || dns; }
  bool Empty() const { return !SetsStaticAddress() && !dhcp && !httpPort && !rtspPort; }
};

struct SearchCommand {
  SearchOptions search;
  Credentials credentials;  // an account for devices that answer only with one
  OutputFormat format = OutputFormat::kTable;
};

struct SetCommand {
  SearchOptions search;
  Credentials credentials;
  DeviceSelector device;
  ParameterChange change;  // never Empty()
  bool yes = false;        // answers the window's segment question with OK
};

struct UpgradeCommand {
  SearchOptions search;
  Credentials credentials;
  DeviceSelector device;
  std::wstring file;
};

struct BatchCommand {
  SearchOptions search;
  Credentials credentials;  // for rows without a password of their own
  std::wstring planFile;
  std::optional<std::wstring> reportFile;
  bool dryRun = false;
  bool yes = false;
};

// --help, -h or "help": the general help, or one command's.
struct HelpCommand {
  std::optional<CommandName> topic;
};

using Command = std::variant<HelpCommand, SearchCommand, SetCommand, UpgradeCommand, BatchCommand>;

}  // namespace tessaly::cli
