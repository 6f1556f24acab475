// Help texts of the console program.
#include "cli/help_texts.h"

namespace tessaly::cli {

namespace {

// Shown when no command is named. The exit statuses it lists are the ExitStatus values 0 to 4 of
// exit_status.h, so changing one side means changing the other.
constexpr char kGeneral[] =
    "Usage: TessalyCli COMMAND [OPTIONS]\n"
    "\n"
    "Finds network video devices on the local network, changes their network\n"
    "settings and upgrades their firmware, with the rules and messages of\n"
    "Tessaly.exe.\n"
    "\n"
    "Commands:\n"
    "  search    list every device that answers\n"
    "  set       change one device's address, mask, gateway, DNS, DHCP or ports\n"
    "  upgrade   send a firmware package to one device\n"
    "  batch     re-address many devices from a CSV plan\n"
    "\n"
    "TessalyCli COMMAND --help shows a command's options.\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 bad command line or input,\n"
    "3 refused credentials, 4 no answer.\n";

// HelpText appends this to every command's help, not only to search's, so set, upgrade and batch
// also list --old and --seconds.
constexpr char kSearchOptions[] =
    "Search options:\n"
    "  --old              search with the Old protocol generation (default: New,\n"
    "                     with ONVIF)\n"
    "  --seconds N        how long to wait for answers, 1 to 300 (default 5)\n";

// Also appended to every command's help. It documents the three ways of giving the password: the
// option, standard input and the environment variable.
constexpr char kAccountOptions[] =
    "Account:\n"
    "  --user U           user name (default admin)\n"
    "  --password P       password; visible to other users of the computer, so\n"
    "                     prefer one of the two ways below\n"
    "  --password-stdin   read the password from the first line of standard input\n"
    "  TESSALY_PASSWORD   environment variable read when neither option is given\n";

// Search's own options. The shared search and account blocks follow it in the full help text.
constexpr char kSearch[] =
    "Usage: TessalyCli search [--old] [--seconds N] [--user U --password P]\n"
    "                         [--format table|json|csv]\n"
    "\n"
    "Lists every device that answers, with every column of the device list and\n"
    "the protocol that found it.\n"
    "\n"
    "  --format F         table (default, for people), json or csv (for scripts;\n"
    "                     field names in docs/cli.md)\n";

// The on/off values of --dhcp are the same words the CSV listing writes for the dhcp field.
constexpr char kSet[] =
    "Usage: TessalyCli set --device MAC|IP [--ip A] [--mask M] [--gateway G]\n"
    "                      [--dns D] [--dhcp on|off] [--http-port N]\n"
    "                      [--rtsp-port N] [--user U] --password P [--yes]\n"
    "\n"
    "Searches, finds the device by its MAC or address, checks the new settings\n"
    "as the window does and changes them the way the device's type takes them.\n"
    "Settings not given keep the device's own values.\n"
    "\n"
    "  --device MAC|IP    00:1A:2B:3C:4D:5E, 00-1A-2B-3C-4D-5E, 001A2B3C4D5E or\n"
    "                     a dotted IPv4 address\n"
    "  --ip, --mask, --gateway, --dns A\n"
    "                     dotted IPv4 addresses (not with --dhcp on)\n"
    "  --dhcp on|off      DHCP\n"
    "  --http-port N, --rtsp-port N\n"
    "                     ports; the device's type decides which it accepts\n"
    "  --yes              go ahead when the address and gateway are not in the\n"
    "                     same network segment (otherwise refused)\n";

// The upgrade command's options. Progress is described here as going to standard error, which
// keeps standard output for results.
constexpr char kUpgrade[] =
    "Usage: TessalyCli upgrade --device MAC|IP --file F [--user U] --password P\n"
    "\n"
    "Searches, finds the device and sends it the firmware package F. Progress\n"
    "goes to standard error: a bar on a console, percentage lines otherwise.\n"
    "\n"
    "  --device MAC|IP    00:1A:2B:3C:4D:5E, 00-1A-2B-3C-4D-5E, 001A2B3C4D5E or\n"
    "                     a dotted IPv4 address\n"
    "  --file F           the firmware package\n";

// The batch options. --password here only fills plan rows that have no password value of their
// own.
constexpr char kBatch[] =
    "Usage: TessalyCli batch --plan FILE.csv [--dry-run] [--report OUT.csv]\n"
    "                        [--user U] [--password P] [--yes]\n"
    "\n"
    "Re-addresses many devices from a CSV plan keyed by MAC (columns in\n"
    "docs/cli.md). Every row is checked before anything is sent; rows naming\n"
    "no found device, duplicate MACs and address clashes are refused. Each\n"
    "applied row counts as done only when a new search finds the device at its\n"
    "new address with the planned values.\n"
    "\n"
    "  --plan FILE.csv    the plan (UTF-8, header row, CRLF or LF)\n"
    "  --dry-run          only print what would change and what is refused\n"
    "  --report OUT.csv   write every row's old and new values, outcome and\n"
    "                     message\n"
    "  --password P       for rows without a password column value\n"
    "  --yes              accept rows whose address and gateway are not in the\n"
    "                     same network segment\n";

}  // namespace

// With no topic, this returns the general text alone. With a command, it returns that command's
// text, a blank line, the search options, a blank line and the account options. A value outside
// the enum leaves `text` empty, so only the two shared blocks remain.
std::string HelpText(std::optional<CommandName> topic) {
  if (!topic) return kGeneral;
  std::string text;
  switch (*topic) {
    case CommandName::kSearch: text = kSearch; break;
    case CommandName::kSet: text = kSet; break;
    case CommandName::kUpgrade: text = kUpgrade; break;
    case CommandName::kBatch: text = kBatch; break;
  }
  return text + "\n" + kSearchOptions + "\n" + kAccountOptions;
}

}  // namespace tessaly::cli
