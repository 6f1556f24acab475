// Command-line parsing: a table of options per command, then one builder
// per command that turns the collected texts into its typed record.
#include "cli/command_line_args.h"

#include <algorithm>
#include <map>

#include "cli/value_text.h"

namespace tessaly::cli {

namespace {

// Each option's identity, apart from its spelling. The builders look options up by these ids, and
// NameOf turns an id back into its "--name" for error texts.
enum class Opt {
  kOld,
  kSeconds,
  kUser,
  kPassword,
  kPasswordStdin,
  kFormat,
  kDevice,
  kIp,
  kMask,
  kGateway,
  kDns,
  kDhcp,
  kHttpPort,
  kRtspPort,
  kYes,
  kFile,
  kPlan,
  kDryRun,
  kReport,
};

// One row of the option table; takesValue false marks a flag, which CollectOptions stores with an
// empty text.
struct OptionSpec {
  const wchar_t* name;
  Opt id;
  bool takesValue;
};

// The spellings of every command's options; OptionsOf decides which of them a command accepts. An
// id missing here would print with an empty name, since NameOf returns "" for it.
constexpr OptionSpec kOptions[] = {
    {L"--old", Opt::kOld, false},
    {L"--seconds", Opt::kSeconds, true},
    {L"--user", Opt::kUser, true},
    {L"--password", Opt::kPassword, true},
    {L"--password-stdin", Opt::kPasswordStdin, false},
    {L"--format", Opt::kFormat, true},
    {L"--device", Opt::kDevice, true},
    {L"--ip", Opt::kIp, true},
    {L"--mask", Opt::kMask, true},
    {L"--gateway", Opt::kGateway, true},
    {L"--dns", Opt::kDns, true},
    {L"--dhcp", Opt::kDhcp, true},
    {L"--http-port", Opt::kHttpPort, true},
    {L"--rtsp-port", Opt::kRtspPort, true},
    {L"--yes", Opt::kYes, false},
    {L"--file", Opt::kFile, true},
    {L"--plan", Opt::kPlan, true},
    {L"--dry-run", Opt::kDryRun, false},
    {L"--report", Opt::kReport, true},
};

// The options each command takes besides the search and account ones.
std::vector<Opt> OptionsOf(CommandName name) {
  // Each command starts with the search and account options, so set, upgrade and batch also take
  // --old and --seconds for the search that finds their devices.
  std::vector<Opt> opts = {Opt::kOld, Opt::kSeconds, Opt::kUser, Opt::kPassword, Opt::kPasswordStdin};
  switch (name) {
    case CommandName::kSearch: opts.push_back(Opt::kFormat); break;
    case CommandName::kSet:
      opts.insert(opts.end(), {Opt::kDevice, Opt::kIp, Opt::kMask, Opt::kGateway, Opt::kDns, Opt::kDhcp, Opt::kHttpPort,
                               Opt::kRtspPort, Opt::kYes});
      break;
    case CommandName::kUpgrade: opts.insert(opts.end(), {Opt::kDevice, Opt::kFile}); break;
    case CommandName::kBatch: opts.insert(opts.end(), {Opt::kPlan, Opt::kDryRun, Opt::kReport, Opt::kYes}); break;
  }
  return opts;
}

constexpr CommandName kCommandNames[] = {CommandName::kSearch, CommandName::kSet, CommandName::kUpgrade,
                                         CommandName::kBatch};

// Exact, case-sensitive match against CommandText, so "Search" is an unknown command.
std::optional<CommandName> CommandNamed(const std::wstring& text) {
  for (CommandName name : kCommandNames) {
    if (text == CommandText(name)) return name;
  }
  return std::nullopt;
}

bool IsHelp(const std::wstring& arg) { return arg == L"--help" || arg == L"-h"; }

const OptionSpec* FindOption(std::wstring_view name) {
  for (const OptionSpec& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const wchar_t* NameOf(Opt id) {
  for (const OptionSpec& option : kOptions) {
    if (option.id == id) return option.name;
  }
  return L"";
}

// The texts of the options given, by option; flags hold the empty text.
using GivenOptions = std::map<Opt, std::wstring>;

// Reads the options after the command name into `given`; false with `error`
// set on the first problem.
bool CollectOptions(CommandName command, const std::vector<std::wstring>& args, GivenOptions& given,
                    std::wstring& error) {
  const std::vector<Opt> allowed = OptionsOf(command);
  // Starts at 1 because args[0] is the command name that ParseCommandLine already read.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    // Anything outside an option's value must start with "--", so single-dash words such as "-x"
    // are refused here.
    if (arg.rfind(L"--", 0) != 0) {
      error = L"unexpected argument '" + arg + L"'";
      return false;
    }
    // Only the first '=' splits, so "--password=a=b" has the name "--password" and the value
    // "a=b".
    const std::size_t equals = arg.find(L'=');
    const std::wstring name = arg.substr(0, equals);
    const OptionSpec* option = FindOption(name);
    // An option that exists but belongs to another command, such as --plan given to set, is
    // reported as unknown, the same as a misspelt one.
    if (!option || std::find(allowed.begin(), allowed.end(), option->id) == allowed.end()) {
      error = L"unknown option " + name;
      return false;
    }
    // A repeat is refused even when both texts are equal.
    if (given.count(option->id)) {
      error = name + L" given twice";
      return false;
    }
    std::wstring value;
    if (!option->takesValue) {
      // A flag written with '=', such as "--yes=1", is refused rather than having its value
      // ignored.
      if (equals != std::wstring::npos) {
        error = name + L" takes no value";
        return false;
      }
    } else if (equals != std::wstring::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && args[i + 1].rfind(L"--", 0) != 0) {
      value = args[++i];
    } else {
      error = name + L" needs a value";
      return false;
    }
    given[option->id] = value;
  }
  return true;
}

// Turns option texts into typed values, stopping at the first bad one.
class OptionReader {
 public:
  // Keeps a reference to `given`, so the reader must not outlive the map; in ParseCommandLine both
  // live in the same scope.
  explicit OptionReader(const GivenOptions& given) : given_(given) {}

  bool Has(Opt id) const { return given_.count(id) != 0; }
  const std::wstring* Text(Opt id) const {
    const auto it = given_.find(id);
    return it == given_.end() ? nullptr : &it->second;
  }
  bool ok() const { return error_.empty(); }
  const std::wstring& error() const { return error_; }

  // Only the first failure is kept, so the message names the first problem in reading order, and
  // later checks may call Fail freely.
  void Fail(const std::wstring& error) {
    if (error_.empty()) error_ = error;
  }

  template <typename T, typename Parser>
  void Read(Opt id, std::optional<T>& out, Parser parse, const wchar_t* expected) {
    const std::wstring* text = Text(id);
    if (!text) return;
    out = parse(*text);
    if (!out) Fail(std::wstring(NameOf(id)) + L" " + expected + L", not '" + *text + L"'");
  }

  void Require(Opt id) {
    if (!Has(id)) Fail(std::wstring(NameOf(id)) + L" is required");
  }

 private:
  const GivenOptions& given_;
  std::wstring error_;
};

// An absent --seconds keeps the default of 5; a value outside 1 to 300 fails.
void ReadSearch(OptionReader& r, SearchOptions& search) {
  search.oldProtocol = r.Has(Opt::kOld);
  std::optional<int> seconds;
  r.Read(
      Opt::kSeconds, seconds, [](const std::wstring& t) { return ParseBoundedInt(t, 1, kMaxSearchSeconds); },
      L"needs a number of seconds from 1 to 300");
  if (seconds) search.seconds = *seconds;
}

// The user stays "admin" unless --user is given. With neither password option the source stays
// kNone, so the environment variable can apply later.
void ReadCredentials(OptionReader& r, Credentials& credentials) {
  if (const std::wstring* user = r.Text(Opt::kUser)) credentials.user = *user;
  if (r.Has(Opt::kPassword) && r.Has(Opt::kPasswordStdin)) {
    r.Fail(L"--password and --password-stdin exclude each other");
  } else if (const std::wstring* password = r.Text(Opt::kPassword)) {
    credentials.source = PasswordSource::kArgument;
    credentials.password = *password;
  } else if (r.Has(Opt::kPasswordStdin)) {
    credentials.source = PasswordSource::kStandardInput;
  }
}

// Require and Read do not both report: when --device is absent, Read returns early; when it is
// present but malformed, only Read fails.
void ReadDevice(OptionReader& r, DeviceSelector& device) {
  r.Require(Opt::kDevice);
  std::optional<DeviceSelector> selector;
  r.Read(Opt::kDevice, selector, ParseDeviceSelector,
         L"needs a MAC address (00:1A:2B:3C:4D:5E, 00-1A-2B-3C-4D-5E or 001A2B3C4D5E) or an IPv4 address");
  if (selector) device = *selector;
}

Command BuildSearch(OptionReader& r) {
  SearchCommand c;
  ReadSearch(r, c.search);
  ReadCredentials(r, c.credentials);
  // Only these lowercase spellings are accepted; "JSON" fails.
  if (const std::wstring* format = r.Text(Opt::kFormat)) {
    if (*format == L"table") {
      c.format = OutputFormat::kTable;
    } else if (*format == L"json") {
      c.format = OutputFormat::kJson;
    } else if (*format == L"csv") {
      c.format = OutputFormat::kCsv;
    } else {
      r.Fail(L"--format needs table, json or csv, not '" + *format + L"'");
    }
  }
  return c;
}

Command BuildSet(OptionReader& r) {
  SetCommand c;
  ReadSearch(r, c.search);
  ReadCredentials(r, c.credentials);
  ReadDevice(r, c.device);
  const wchar_t* kAddress = L"needs a dotted IPv4 address such as 192.168.1.64";
  const wchar_t* kPort = L"needs a port from 1 to 65535";
  ParameterChange& p = c.change;
  r.Read(Opt::kIp, p.ip, ParseIpv4, kAddress);
  r.Read(Opt::kMask, p.netmask, ParseIpv4, kAddress);
  r.Read(Opt::kGateway, p.gateway, ParseIpv4, kAddress);
  r.Read(Opt::kDns, p.dns, ParseIpv4, kAddress);
  r.Read(Opt::kDhcp, p.dhcp, ParseOnOff, L"needs on or off");
  r.Read(Opt::kHttpPort, p.httpPort, ParsePort, kPort);
  r.Read(Opt::kRtspPort, p.rtspPort, ParsePort, kPort);
  c.yes = r.Has(Opt::kYes);
  // Returns before the cross-checks, because a value that failed to parse leaves its field empty.
  // A lone bad --ip would otherwise look like "nothing to change".
  if (!r.ok()) return c;
  if (p.Empty()) {
    r.Fail(L"nothing to change: give at least one of --ip, --mask, --gateway, --dns, --dhcp, --http-port, --rtsp-port");
  } else if (p.dhcp.value_or(false) && p.SetsStaticAddress()) {
    r.Fail(L"--ip, --mask, --gateway and --dns cannot be set with --dhcp on");
  }
  return c;
}

Command BuildUpgrade(OptionReader& r) {
  UpgradeCommand c;
  ReadSearch(r, c.search);
  ReadCredentials(r, c.credentials);
  ReadDevice(r, c.device);
  r.Require(Opt::kFile);
  if (const std::wstring* file = r.Text(Opt::kFile)) c.file = *file;
  // The ok() check avoids a second message after "--file is required". Only an empty text such as
  // "--file=" reaches this failure.
  if (r.ok() && c.file.empty()) r.Fail(L"--file needs a file name");
  return c;
}

Command BuildBatch(OptionReader& r) {
  BatchCommand c;
  ReadSearch(r, c.search);
  ReadCredentials(r, c.credentials);
  r.Require(Opt::kPlan);
  if (const std::wstring* plan = r.Text(Opt::kPlan)) c.planFile = *plan;
  if (const std::wstring* report = r.Text(Opt::kReport)) c.reportFile = *report;
  c.dryRun = r.Has(Opt::kDryRun);
  c.yes = r.Has(Opt::kYes);
  if (r.ok() && c.planFile.empty()) r.Fail(L"--plan needs a file name");
  // --report is optional; an empty name is refused only when the option is given.
  if (r.ok() && c.reportFile && c.reportFile->empty()) r.Fail(L"--report needs a file name");
  return c;
}

}  // namespace

// These texts are also what CommandNamed matches, so they set the spelling of each command on the
// command line.
const wchar_t* CommandText(CommandName name) {
  switch (name) {
    case CommandName::kSearch: return L"search";
    case CommandName::kSet: return L"set";
    case CommandName::kUpgrade: return L"upgrade";
    case CommandName::kBatch: return L"batch";
  }
  return L"";
}

// With a known command, e.g. "TessalyCli set: --ip given twice" then "Try 'TessalyCli set
// --help'."; without one, both lines name only the program.
std::wstring ParsedCommandLine::UsageErrorText() const {
  std::wstring text = kProgramName;
  std::wstring help = std::wstring(kProgramName) + L" --help";
  if (commandName) {
    text += std::wstring(L" ") + CommandText(*commandName);
    help = std::wstring(kProgramName) + L" " + CommandText(*commandName) + L" --help";
  }
  return text + L": " + error + L"\nTry '" + help + L"'.\n";
}

ParsedCommandLine ParseCommandLine(const std::vector<std::wstring>& args) {
  ParsedCommandLine result;
  if (args.empty()) {
    result.error = L"no command given (search, set, upgrade or batch)";
    return result;
  }
  // "help set" gives one command's help; "help", "-h" or "--help" alone give the general help.
  // "help foo" or "help set x" are errors with no commandName, so the usage text points to the
  // general help.
  if (IsHelp(args[0]) || args[0] == L"help") {
    HelpCommand help;
    if (args.size() > 1) help.topic = CommandNamed(args[1]);
    if (args.size() > 2 || (args.size() == 2 && !help.topic)) {
      result.error = L"help takes one command name (search, set, upgrade or batch)";
      return result;
    }
    result.command = help;
    return result;
  }
  result.commandName = CommandNamed(args[0]);
  if (!result.commandName) {
    result.error = L"unknown command '" + args[0] + L"' (search, set, upgrade or batch)";
    return result;
  }
  const CommandName name = *result.commandName;
  // --help wins over every other problem on the line: it is what a person
  // types when the line does not work.
  // The value of an option is skipped, so a password "-h" stays a password.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (IsHelp(args[i])) {
      result.command = HelpCommand{name};
      return result;
    }
    // An argument in the "--name=value" form is not found here, so nothing is skipped; its value
    // is inside the same argument and is never tested as help.
    const OptionSpec* option = FindOption(args[i]);
    if (option && option->takesValue && i + 1 < args.size() && args[i + 1].rfind(L"--", 0) != 0) ++i;
  }
  GivenOptions given;
  // Collecting stops at the first bad argument; values are not parsed until every argument has
  // passed the shape checks.
  if (!CollectOptions(name, args, given, result.error)) return result;
  OptionReader reader(given);
  Command command;
  switch (name) {
    case CommandName::kSearch: command = BuildSearch(reader); break;
    case CommandName::kSet: command = BuildSet(reader); break;
    case CommandName::kUpgrade: command = BuildUpgrade(reader); break;
    case CommandName::kBatch: command = BuildBatch(reader); break;
  }
  // The builder's partly filled command is dropped; only the reader's first error is returned.
  if (!reader.ok()) {
    result.error = reader.error();
    return result;
  }
  result.command = std::move(command);
  return result;
}

}  // namespace tessaly::cli
