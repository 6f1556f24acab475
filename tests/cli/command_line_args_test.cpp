// Command lines into typed commands: the five forms, option syntax, value
// checks, and the usage errors a person meets.
#include "cli/command_line_args.h"

#include <gtest/gtest.h>

#include "cli/help_texts.h"
#include "cli/password_source.h"

namespace tessaly::cli {
namespace {

// Takes the arguments that follow the program name.
ParsedCommandLine Parse(std::vector<std::wstring> args) { return ParseCommandLine(args); }

// Returns the parsed command as alternative T. A missing command fails with the parser's error
// narrowed into the message. A wrong alternative adds a failure and returns a default T, so
// std::get never throws and the test goes on.
template <typename T>
T Get(const ParsedCommandLine& parsed) {
  EXPECT_TRUE(parsed.command.has_value()) << std::string(parsed.error.begin(), parsed.error.end());
  if (!parsed.command || !std::holds_alternative<T>(*parsed.command)) {
    ADD_FAILURE() << "another command";
    return T{};
  }
  return std::get<T>(*parsed.command);
}

TEST(CommandLine, SearchDefaultsAndOptions) {
  // A bare search gets the defaults: not the Old protocol, kDefaultSearchSeconds, table output,
  // user admin and no password source.
  const SearchCommand plain = Get<SearchCommand>(Parse({L"search"}));
  EXPECT_FALSE(plain.search.oldProtocol);
  EXPECT_EQ(plain.search.seconds, kDefaultSearchSeconds);
  EXPECT_EQ(plain.format, OutputFormat::kTable);
  EXPECT_EQ(plain.credentials.user, L"admin");
  EXPECT_EQ(plain.credentials.source, PasswordSource::kNone);

  // Both option forms are read: --seconds=12 with an equals sign and --format csv with the value
  // as the next argument.
  const SearchCommand full = Get<SearchCommand>(
      Parse({L"search", L"--old", L"--seconds=12", L"--format", L"csv", L"--user", L"op", L"--password", L"s3"}));
  EXPECT_TRUE(full.search.oldProtocol);
  EXPECT_EQ(full.search.seconds, 12);
  EXPECT_EQ(full.format, OutputFormat::kCsv);
  EXPECT_EQ(full.credentials.user, L"op");
  EXPECT_EQ(full.credentials.source, PasswordSource::kArgument);
  EXPECT_EQ(full.credentials.password, L"s3");
  EXPECT_EQ(Get<SearchCommand>(Parse({L"search", L"--format=json"})).format, OutputFormat::kJson);
}

TEST(CommandLine, SetReadsEveryParameter) {
  // The MAC given lower-case with dashes comes back through MacText upper-case with colons. Since
  // the device is named by MAC alone, ip stays empty, and --dhcp accepts OFF in capitals.
  const SetCommand set =
      Get<SetCommand>(Parse({L"set", L"--device", L"00-1a-2b-3c-4d-5e", L"--ip", L"10.0.0.64", L"--mask",
                             L"255.255.0.0", L"--gateway", L"10.0.0.1", L"--dns", L"8.8.4.4", L"--dhcp", L"OFF",
                             L"--http-port", L"8080", L"--rtsp-port", L"10554", L"--password-stdin", L"--yes"}));
  ASSERT_TRUE(set.device.mac.has_value());
  EXPECT_EQ(MacText(*set.device.mac), L"00:1A:2B:3C:4D:5E");
  EXPECT_FALSE(set.device.ip.has_value());
  EXPECT_EQ(set.change.ip, 0x0A000040u);
  EXPECT_EQ(set.change.netmask, 0xFFFF0000u);
  EXPECT_EQ(set.change.gateway, 0x0A000001u);
  EXPECT_EQ(set.change.dns, 0x08080404u);
  EXPECT_EQ(set.change.dhcp, false);
  EXPECT_EQ(set.change.httpPort, 8080);
  EXPECT_EQ(set.change.rtspPort, 10554);
  EXPECT_EQ(set.credentials.source, PasswordSource::kStandardInput);
  EXPECT_TRUE(set.yes);

  const SetCommand byIp = Get<SetCommand>(Parse({L"set", L"--device=192.168.1.64", L"--dhcp=on"}));
  EXPECT_EQ(byIp.device.ip, 0xC0A80140u);
  EXPECT_FALSE(byIp.device.mac.has_value());
  EXPECT_EQ(byIp.change.dhcp, true);
  EXPECT_FALSE(byIp.yes);
}

TEST(CommandLine, UpgradeAndBatch) {
  const UpgradeCommand upgrade =
      Get<UpgradeCommand>(Parse({L"upgrade", L"--device", L"001A2B3C4D5E", L"--file", L"C:\\fw\\cam v2.bin"}));
  EXPECT_EQ(upgrade.file, L"C:\\fw\\cam v2.bin");
  EXPECT_EQ(MacText(*upgrade.device.mac), L"00:1A:2B:3C:4D:5E");

  const BatchCommand dry = Get<BatchCommand>(Parse({L"batch", L"--plan", L"plan.csv", L"--dry-run"}));
  EXPECT_EQ(dry.planFile, L"plan.csv");
  EXPECT_TRUE(dry.dryRun);
  // Without --report the report file is absent rather than an empty name.
  EXPECT_FALSE(dry.reportFile.has_value());

  const BatchCommand run =
      Get<BatchCommand>(Parse({L"batch", L"--plan=p.csv", L"--report", L"out.csv", L"--yes", L"--seconds", L"300"}));
  EXPECT_FALSE(run.dryRun);
  EXPECT_EQ(run.reportFile, L"out.csv");
  EXPECT_TRUE(run.yes);
  EXPECT_EQ(run.search.seconds, 300);
}

TEST(CommandLine, HelpInEveryForm) {
  // Help without a command name has no topic. With one, given as help batch or as search --help,
  // the topic is that command.
  EXPECT_FALSE(Get<HelpCommand>(Parse({L"--help"})).topic.has_value());
  EXPECT_FALSE(Get<HelpCommand>(Parse({L"-h"})).topic.has_value());
  EXPECT_EQ(Get<HelpCommand>(Parse({L"help", L"batch"})).topic, CommandName::kBatch);
  EXPECT_EQ(Get<HelpCommand>(Parse({L"search", L"--help"})).topic, CommandName::kSearch);
  // --help wins over whatever else is wrong on the line.
  EXPECT_EQ(Get<HelpCommand>(Parse({L"set", L"--bogus", L"-h"})).topic, CommandName::kSet);
  // ...but an option's value is a value, not a request for help.
  const SetCommand set =
      Get<SetCommand>(Parse({L"set", L"--device", L"10.0.0.5", L"--ip", L"10.0.0.6", L"--password", L"-h"}));
  EXPECT_EQ(set.credentials.password, L"-h");
  // The equals form likewise carries a value that begins with dashes.
  EXPECT_EQ(Get<SetCommand>(Parse({L"set", L"--device", L"10.0.0.5", L"--ip", L"10.0.0.6", L"--password=--help"}))
                .credentials.password,
            L"--help");
}

TEST(CommandLine, HelpTextsFitAndNameTheirOptions) {
  // Each topic, with nullopt meaning the general help, is paired with words its text must contain.
  const std::pair<std::optional<CommandName>, std::vector<const char*>> cases[] = {
      {std::nullopt, {"search", "set", "upgrade", "batch", "Exit status"}},
      {CommandName::kSearch, {"--format", "--old", "--seconds", "--password-stdin", "TESSALY_PASSWORD"}},
      {CommandName::kSet,
       {"--device", "--ip", "--mask", "--gateway", "--dns", "--dhcp", "--http-port", "--rtsp-port", "--yes"}},
      {CommandName::kUpgrade, {"--device", "--file", "standard error"}},
      {CommandName::kBatch, {"--plan", "--dry-run", "--report", "--yes"}},
  };
  for (const auto& [topic, words] : cases) {
    const std::string text = HelpText(topic);
    for (const char* word : words) EXPECT_NE(text.find(word), std::string::npos) << word;
    // Each newline-terminated line must be at most 79 characters, counted in bytes of the narrow
    // text; a final line without a newline is not measured.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    }
  }
}

// These errors show that a following option is never taken as a value, so --format --old reports a
// missing value. They also show that --seconds is bounded to 1 to 300 and ports to 1 to 65535,
// that --dhcp on excludes the address options, and that each command refuses other commands'
// options.
TEST(CommandLine, UsageErrors) {
  const struct {
    std::vector<std::wstring> args;
    std::wstring error;
  } cases[] = {
      {{}, L"no command given (search, set, upgrade or batch)"},
      {{L"find"}, L"unknown command 'find' (search, set, upgrade or batch)"},
      {{L"help", L"find"}, L"help takes one command name (search, set, upgrade or batch)"},
      {{L"search", L"extra"}, L"unexpected argument 'extra'"},
      {{L"search", L"--ip", L"1.2.3.4"}, L"unknown option --ip"},
      {{L"search", L"--old", L"--old"}, L"--old given twice"},
      {{L"search", L"--old=yes"}, L"--old takes no value"},
      {{L"search", L"--format"}, L"--format needs a value"},
      {{L"search", L"--format", L"--old"}, L"--format needs a value"},
      {{L"search", L"--format", L"xml"}, L"--format needs table, json or csv, not 'xml'"},
      {{L"search", L"--seconds", L"0"}, L"--seconds needs a number of seconds from 1 to 300, not '0'"},
      {{L"search", L"--seconds", L"301"}, L"--seconds needs a number of seconds from 1 to 300, not '301'"},
      {{L"search", L"--password", L"x", L"--password-stdin"}, L"--password and --password-stdin exclude each other"},
      {{L"set", L"--ip", L"10.0.0.6"}, L"--device is required"},
      {{L"set", L"--device", L"00:1A:2B:3C:4D"},
       L"--device needs a MAC address (00:1A:2B:3C:4D:5E, 00-1A-2B-3C-4D-5E or 001A2B3C4D5E) or an IPv4 address, "
       L"not '00:1A:2B:3C:4D'"},
      {{L"set", L"--device", L"10.0.0.5"},
       L"nothing to change: give at least one of --ip, --mask, --gateway, --dns, --dhcp, --http-port, --rtsp-port"},
      {{L"set", L"--device", L"10.0.0.5", L"--ip", L"10.0.0.256"},
       L"--ip needs a dotted IPv4 address such as 192.168.1.64, not '10.0.0.256'"},
      {{L"set", L"--device", L"10.0.0.5", L"--http-port", L"65536"},
       L"--http-port needs a port from 1 to 65535, not '65536'"},
      {{L"set", L"--device", L"10.0.0.5", L"--rtsp-port", L"0"}, L"--rtsp-port needs a port from 1 to 65535, not '0'"},
      {{L"set", L"--device", L"10.0.0.5", L"--dhcp", L"yes"}, L"--dhcp needs on or off, not 'yes'"},
      {{L"set", L"--device", L"10.0.0.5", L"--dhcp", L"on", L"--gateway", L"10.0.0.1"},
       L"--ip, --mask, --gateway and --dns cannot be set with --dhcp on"},
      {{L"set", L"--device", L"10.0.0.5", L"--ip", L"10.0.0.6", L"--format", L"json"}, L"unknown option --format"},
      {{L"upgrade", L"--device", L"10.0.0.5"}, L"--file is required"},
      {{L"upgrade", L"--device", L"10.0.0.5", L"--file="}, L"--file needs a file name"},
      {{L"batch", L"--dry-run"}, L"--plan is required"},
      {{L"batch", L"--plan", L"p.csv", L"--report="}, L"--report needs a file name"},
      {{L"batch", L"--plan", L"p.csv", L"--device", L"10.0.0.5"}, L"unknown option --device"},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = Parse(c.args);
    // The expected error is streamed so that a failure names its case.
    EXPECT_FALSE(parsed.command.has_value()) << std::string(c.error.begin(), c.error.end());
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(CommandLine, UsageErrorTextPointsToTheRightHelp) {
  // The error line is prefixed with the command name when one was recognised and points to that
  // command's help. An unrecognised command gets the bare program name and the general help.
  EXPECT_EQ(Parse({L"set", L"--device", L"x"}).UsageErrorText(),
            L"TessalyCli set: --device needs a MAC address (00:1A:2B:3C:4D:5E, 00-1A-2B-3C-4D-5E or 001A2B3C4D5E) "
            L"or an IPv4 address, not 'x'\nTry 'TessalyCli set --help'.\n");
  EXPECT_EQ(Parse({L"find"}).UsageErrorText(),
            L"TessalyCli: unknown command 'find' (search, set, upgrade or batch)\nTry 'TessalyCli --help'.\n");
}

TEST(PasswordSource, ArgumentThenStandardInputThenEnvironment) {
  Credentials argument;
  argument.source = PasswordSource::kArgument;
  argument.password = L"from-arg";
  // An argument password wins, and the standard input text and environment value are ignored.
  EXPECT_EQ(ResolvePassword(argument, "ignored\n", L"from-env").password, L"from-arg");

  Credentials standardInput;
  standardInput.source = PasswordSource::kStandardInput;
  // Only the first line of standard input is used, with its line end removed. An empty first line
  // counts as no password. Input of kMaxPasswordInputBytes bytes is already too long, so the limit
  // lies below that count. Each error case leaves the password empty.
  const struct {
    std::string input;
    std::wstring password;
    std::wstring error;
  } inputs[] = {
      {"s3cret\n", L"s3cret", L""},
      {"s3cret\r\nsecond line\n", L"s3cret", L""},
      {"\xEF\xBB\xBFp\xC3\xA4ss", L"p\u00E4ss", L""},  // BOM, no line end, UTF-8
      {" spaced \n", L" spaced ", L""},                // blanks are part of a password
      {"", L"", L"--password-stdin: standard input holds no password"},
      {"\n", L"", L"--password-stdin: standard input holds no password"},
      {"p\xE4ss\n", L"", L"--password-stdin: the password is not UTF-8 text"},
      {std::string(kMaxPasswordInputBytes, 'x'), L"", L"--password-stdin: the password on standard input is too long"},
  };
  for (const auto& c : inputs) {
    const ResolvedPassword resolved = ResolvePassword(standardInput, c.input, L"from-env");
    EXPECT_EQ(resolved.password, c.password) << c.input;
    EXPECT_EQ(resolved.error, c.error) << c.input;
  }

  const Credentials none;
  // With no source chosen, the environment value is used and standard input is ignored. With no
  // environment value either, the password is empty and no error is reported.
  EXPECT_EQ(ResolvePassword(none, "ignored\n", L"from-env").password, L"from-env");
  EXPECT_EQ(ResolvePassword(none, "ignored\n", std::nullopt).password, L"");
  EXPECT_EQ(ResolvePassword(none, "", std::nullopt).error, L"");
}

}  // namespace
}  // namespace tessaly::cli
