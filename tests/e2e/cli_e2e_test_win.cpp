// TessalyCli.exe against the device simulator (networks/cli.json), run as a
// script runs it: arguments in, standard output, standard error and the exit
// status out. The listings are compared with each device's own state page
// (the simulator's record of it); moves are checked on the device's state
// page at its new address; a dry run is checked in the simulator's log.
// The tests share one network and run in order: later ones see the moves of
// earlier ones.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/csv_reader.h"
#include "tests/e2e/driver/sim_device_win.h"

namespace tessaly::e2e {
namespace {

// The devices of cli.json that answer the New search; the Old one answers
// only the Old search.
constexpr std::size_t kNewDevices = 56;
constexpr int kSearchSeconds = 3;
const std::wstring kSeconds = std::to_wstring(kSearchSeconds);

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

std::wstring TestFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Folder(path);
}

std::wstring TempPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"tessaly-cli-e2e-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
}

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::wstring Quoted(const std::wstring& arg) { return L"\"" + arg + L"\""; }

// Runs TessalyCli.exe (beside this test) with `args`; standard input holds
// `input`. Output goes through files, so neither stream can block the other;
// each run has files of its own, since Wine may close an ended process's
// handles a moment after the process counts as ended.
CliRun RunCli(const std::vector<std::wstring>& args, const std::string& input = {}) {
  static int runs = 0;
  const std::wstring run = std::to_wstring(++runs);
  const std::wstring outPath = TempPath((run + L"-out.txt").c_str()), errPath = TempPath((run + L"-err.txt").c_str()),
                     inPath = TempPath((run + L"-in.txt").c_str());
  WriteAll(inPath, input);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE out = ::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  const HANDLE err = ::CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  const HANDLE in = ::CreateFileW(inPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
  std::wstring commandLine = Quoted(TestFolder() + L"TessalyCli.exe");
  for (const std::wstring& arg : args) commandLine += L" " + Quoted(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  CliRun result;
  if (::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                       &process)) {
    // Longer than any command of these tests takes, far shorter than ctest's limit.
    if (::WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 99);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    result.status = static_cast<int>(code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(out);
  ::CloseHandle(err);
  ::CloseHandle(in);
  result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  for (const std::wstring& path : {outPath, errPath, inPath}) ::DeleteFileW(path.c_str());
  return result;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// One device of the JSON listing: member name to its value as written
// (strings unquoted and unescaped, numbers, true/false, null).
using JsonDevice = std::map<std::string, std::string>;

// The listing has one flat object per line; the values hold no nested
// objects, so a small reader of "name": value pairs is enough here.
std::vector<JsonDevice> ReadJsonListing(const std::string& text) {
  std::vector<JsonDevice> devices;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('{');
    if (open == std::string::npos || line.find("\"devices\"") != std::string::npos) continue;
    JsonDevice device;
    std::size_t at = open + 1;
    while (at < line.size()) {
      const std::size_t nameStart = line.find('"', at);
      if (nameStart == std::string::npos) break;
      const std::size_t nameEnd = line.find('"', nameStart + 1);
      const std::string name = line.substr(nameStart + 1, nameEnd - nameStart - 1);
      at = line.find(':', nameEnd) + 1;
      while (line[at] == ' ') ++at;
      std::string value;
      if (line[at] == '"') {
        for (++at; line[at] != '"'; ++at) {
          if (line[at] == '\\') ++at;
          value += line[at];
        }
        ++at;
      } else {
        const std::size_t end = line.find_first_of(",}", at);
        value = line.substr(at, end - at);
        at = end;
      }
      device[name] = value;
      at = line.find_first_of(",}", at);
      if (at == std::string::npos || line[at] == '}') break;
      ++at;
    }
    devices.push_back(device);
  }
  return devices;
}

// The CSV listing as the same maps, keyed by the header's names.
std::vector<JsonDevice> ReadCsvListing(const std::string& text) {
  const cli::CsvText csv = cli::ReadCsv(text, cli::CsvLimits{1 << 20, 10000, 64, 4096});
  EXPECT_EQ(csv.error, "");
  std::vector<JsonDevice> devices;
  if (csv.rows.empty()) return devices;
  const std::vector<std::string>& header = csv.rows[0].fields;
  for (std::size_t r = 1; r < csv.rows.size(); ++r) {
    JsonDevice device;
    for (std::size_t i = 0; i < header.size() && i < csv.rows[r].fields.size(); ++i) {
      device[header[i]] = csv.rows[r].fields[i];
    }
    devices.push_back(device);
  }
  return devices;
}

const JsonDevice* DeviceNamed(const std::vector<JsonDevice>& devices, const std::string& name) {
  for (const JsonDevice& device : devices) {
    if (device.at("name") == name) return &device;
  }
  return nullptr;
}

// The state page of the device at `ip`; it answers on its HTTP port.
std::string StatePage(const std::string& ip, int port = 80) { return DeviceStatePage(Wide(ip), port); }

std::string Title(const std::string& page) {
  const std::size_t start = page.find("<title>");
  const std::size_t end = page.find("</title>");
  return start == std::string::npos || end == std::string::npos ? std::string() : page.substr(start + 7, end - start - 7);
}

// Lines of the simulator's log (stderr of the simulator run-e2e.sh started)
// that a modify request or a settings change left.
std::size_t SimulatorModifyLines() {
  const char* unixPath = std::getenv("TESSALY_SIM_LOG");
  if (unixPath == nullptr) return 0;
  std::string path = std::string("Z:") + unixPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  std::ifstream in(path);
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) {
    count += line.find("<- ModifyRequest") != std::string::npos || line.find(" now: ") != std::string::npos;
  }
  return count;
}

class CliE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(std::getenv("TESSALY_SIM_LOG"), nullptr) << "run through run-e2e.sh"; }
};

TEST_F(CliE2eTest, SearchJsonAndCsvListEveryDeviceAsItsOwnRecordHoldsIt) {
  const CliRun json = RunCli({L"search", L"--seconds", kSeconds, L"--format", L"json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<JsonDevice> devices = ReadJsonListing(json.out);
  ASSERT_EQ(devices.size(), kNewDevices) << json.out;
  for (const JsonDevice& d : devices) {
    const int port = std::atoi(d.at("http_port").c_str());
    const std::string page = StatePage(d.at("ip"), port);
    ASSERT_FALSE(page.empty()) << "no state page at " << d.at("ip");
    SCOPED_TRACE(d.at("ip"));
    EXPECT_EQ(d.at("name"), Title(page));
    EXPECT_EQ(d.at("model"), StateValue(page, "Type"));
    EXPECT_EQ(d.at("firmware"), StateValue(page, "Firmware"));
    EXPECT_EQ(d.at("type_code"), StateValue(page, "Type code"));
    EXPECT_EQ(d.at("mac"), StateValue(page, "MAC"));
    EXPECT_EQ(d.at("ip"), StateValue(page, "IP address"));
    EXPECT_EQ(d.at("netmask"), StateValue(page, "Subnet mask"));
    EXPECT_EQ(d.at("gateway"), StateValue(page, "Gateway"));
    EXPECT_EQ(d.at("dns"), StateValue(page, "DNS"));
    EXPECT_EQ(d.at("http_port"), StateValue(page, "HTTP port"));
    EXPECT_EQ(d.at("rtsp_port"), StateValue(page, "RTSP port"));
    EXPECT_EQ(d.at("channels"), StateValue(page, "Channels"));
    EXPECT_EQ(d.at("dhcp"), StateValue(page, "DHCP") == "on" ? "true" : "false");
    EXPECT_TRUE(d.at("protocol") == "new" || d.at("protocol") == "new_extended") << d.at("protocol");
    EXPECT_EQ(d.at("found_at").size(), 24u) << d.at("found_at");
  }

  // The CSV lists the same devices with the same values (found in another
  // order, perhaps, at another time, and a device that answers both New
  // kinds by whichever came first).
  const CliRun csv = RunCli({L"search", L"--seconds", kSeconds, L"--format", L"csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<JsonDevice> rows = ReadCsvListing(csv.out);
  ASSERT_EQ(rows.size(), kNewDevices) << csv.out;
  for (const JsonDevice& row : rows) {
    const JsonDevice* same = DeviceNamed(devices, row.at("name"));
    ASSERT_NE(same, nullptr) << row.at("name");
    for (const char* field : {"model", "firmware", "ip", "netmask", "gateway", "dns", "mac", "http_port", "rtsp_port",
                              "channels", "type_code"}) {
      EXPECT_EQ(row.at(field), same->at(field)) << row.at("name") << " " << field;
    }
    EXPECT_EQ(row.at("dhcp"), same->at("dhcp") == "true" ? "on" : "off");
  }

  // The Old search lists the Old device in the Old layout: no firmware,
  // gateway, DNS, DHCP or type code.
  const CliRun old = RunCli({L"search", L"--old", L"--seconds", kSeconds, L"--format", L"json"});
  ASSERT_EQ(old.status, 0) << old.err;
  const std::vector<JsonDevice> oldDevices = ReadJsonListing(old.out);
  ASSERT_EQ(oldDevices.size(), 1u) << old.out;
  const JsonDevice& dvr = oldDevices[0];
  const std::string page = StatePage(dvr.at("ip"), 8000);
  EXPECT_EQ(dvr.at("name"), Title(page));
  EXPECT_EQ(dvr.at("mac"), StateValue(page, "MAC"));
  EXPECT_EQ(dvr.at("netmask"), StateValue(page, "Subnet mask"));
  EXPECT_EQ(dvr.at("http_port"), "8000");
  EXPECT_EQ(dvr.at("channels"), "8");
  EXPECT_EQ(dvr.at("protocol"), "old");
  for (const char* absent : {"firmware", "gateway", "dns", "dhcp", "type_code"}) EXPECT_EQ(dvr.at(absent), "null");
}

TEST_F(CliE2eTest, SetMovesADeviceOfEachPathAndRefusesWithTheRightStatus) {
  struct Move {
    const char* path;
    std::vector<std::wstring> args;
    std::string to;
    int port;
  };
  const std::vector<Move> moves = {
      {"Old broadcast", {L"--old", L"--device", L"00:1A:2B:3C:5E:05", L"--ip", L"192.168.1.214"}, "192.168.1.214",
       8000},
      {"web check and ModifyRequest", {L"--device", L"00-1a-2b-3c-5e-01", L"--ip", L"192.168.1.210", L"--dns",
       L"192.168.1.54"}, "192.168.1.210", 80},
      {"ModifyRequestEx", {L"--device", L"192.168.1.201", L"--ip", L"192.168.1.211", L"--password", L"nvr-pass"},
       "192.168.1.211", 80},
      {"ONVIF", {L"--device", L"001A2B3C5E03", L"--ip", L"192.168.1.212"}, "192.168.1.212", 8080},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.path);
    std::vector<std::wstring> args = {L"set", L"--seconds", kSeconds};
    args.insert(args.end(), move.args.begin(), move.args.end());
    // The password comes from standard input unless the move names its own.
    const bool ownPassword = std::find(args.begin(), args.end(), L"--password") != args.end();
    if (!ownPassword) args.push_back(L"--password-stdin");
    const CliRun run = RunCli(args, "admin\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("Modify Success"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("-> " + move.to), std::string::npos) << run.out;
    EXPECT_EQ(StateValue(StatePage(move.to, move.port), "IP address"), move.to) << "the device did not move";
  }
  EXPECT_EQ(StateValue(StatePage("192.168.1.210"), "DNS"), "192.168.1.54");

  struct Refusal {
    const char* why;
    std::vector<std::wstring> args;
    int status;
    std::string text;
  };
  const std::vector<Refusal> refusals = {
      {"wrong password", {L"--device", L"192.168.1.211", L"--ip", L"192.168.1.221", L"--password", L"nope"}, 3,
       "Password error!"},
      {"segment question without --yes",
       {L"--device", L"192.168.1.211", L"--gateway", L"10.0.0.1", L"--password", L"nvr-pass"}, 2,
       "IP address and gate way are not in the same network segment! are you sure modify? (--yes answers OK)"},
      {"no such device", {L"--device", L"02:00:00:00:00:99", L"--ip", L"192.168.1.222", L"--password", L"admin"}, 4,
       "No device 02:00:00:00:00:99 answered the search"},
      {"bad value", {L"--device", L"192.168.1.211", L"--ip", L"192.168.1.300", L"--password", L"admin"}, 2, "--ip"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.why);
    std::vector<std::wstring> args = {L"set", L"--seconds", kSeconds};
    args.insert(args.end(), refusal.args.begin(), refusal.args.end());
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, refusal.status) << run.out << run.err;
    EXPECT_NE(run.err.find(refusal.text), std::string::npos) << run.err;
  }
  EXPECT_EQ(StateValue(StatePage("192.168.1.211"), "Gateway"), "192.168.1.1") << "a refused change reached the device";
}

TEST_F(CliE2eTest, UpgradeShowsProgressLinesAndTheDeviceTakesThePackage) {
  std::string package(200 * 1024, '\0');
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  const std::wstring file = TempPath(L"package.bin");
  WriteAll(file, package);

  const CliRun refused = RunCli({L"upgrade", L"--seconds", kSeconds, L"--device", L"192.168.1.203", L"--file", file,
                                 L"--password", L"nope"});
  EXPECT_EQ(refused.status, 3) << refused.err;
  EXPECT_NE(refused.err.find("Password error!"), std::string::npos) << refused.err;

  const CliRun run = RunCli({L"upgrade", L"--seconds", kSeconds, L"--device", L"00:1A:2B:3C:5E:04", L"--file", file,
                             L"--password", L"admin"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Garage Camera (00:1A:2B:3C:5E:04, 192.168.1.203): upgraded"), std::string::npos) << run.out;
  // Standard error is a file: one plain line per new value, rising to 100.
  std::vector<int> shown;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '%') shown.push_back(std::atoi(line.c_str()));
  }
  ASSERT_GE(shown.size(), 3u) << run.err;
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << run.err;
  EXPECT_EQ(shown.back(), 100) << run.err;

  const char* record = std::getenv("TESSALY_SIM_RECORD");
  ASSERT_NE(record, nullptr);
  std::string path = std::string("Z:") + record;
  std::replace(path.begin(), path.end(), '/', '\\');
  std::ifstream in(path);
  std::string taken;
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"ip\": \"192.168.1.203\"") != std::string::npos) taken = line;
  }
  EXPECT_NE(taken.find("\"end\": \"complete\""), std::string::npos) << taken;
  EXPECT_NE(taken.find("\"received\": " + std::to_string(package.size()) + ","), std::string::npos)
      << "the device did not record the whole package: " << taken;
}

// The device SDK and KEL paths run on the same engine as the window's panel:
// progress to 100 and the device's confirmation; the KEL path's package-name
// check refuses a package made for another model before anything is sent.
TEST_F(CliE2eTest, UpgradeThroughTheDeviceSdkAndKelLibraries) {
  const std::string package(96 * 1024, '\x5A');
  const std::wstring sdkFile = TempPath(L"sdk-package.bin");
  // The KEL check reads the package's own file name: a folder of their own.
  const std::wstring kelFolder = TempPath(L"kel");
  ::CreateDirectoryW(kelFolder.c_str(), nullptr);
  const std::wstring kelFile = kelFolder + L"\\KB150_V2.1_console.bin";
  const std::wstring otherModel = kelFolder + L"\\KB999_V2.1_console.bin";
  for (const std::wstring& file : {sdkFile, kelFile, otherModel}) WriteAll(file, package);

  const struct {
    const char* what;
    const wchar_t* device;
    std::wstring file;
    int status;
    const char* expected;  // on standard output for success, else on standard error
  } cases[] = {
      {"device SDK", L"00:1A:2B:3C:5E:06", sdkFile, 0, "Dock PTZ (00:1A:2B:3C:5E:06, 192.168.1.205): upgraded"},
      {"KEL", L"192.168.1.206", kelFile, 0, "Stair KEL Camera (00:1A:2B:3C:5E:07, 192.168.1.206): upgraded"},
      {"KEL, another model's package", L"192.168.1.206", otherModel, 2, "Upgrade package error!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = RunCli({L"upgrade", L"--seconds", kSeconds, L"--device", c.device, L"--file", c.file,
                               L"--password", L"admin"});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const std::string& where = c.status == 0 ? run.out : run.err;
    EXPECT_NE(where.find(c.expected), std::string::npos) << run.out << run.err;
    if (c.status == 0) {
      EXPECT_NE(run.err.find("100%"), std::string::npos) << run.err;
    }
  }
}

TEST_F(CliE2eTest, BatchMovesFiftyDevicesRefusesBadRowsAndADryRunSendsNothing) {
  const CliRun listing = RunCli({L"search", L"--seconds", kSeconds, L"--format", L"json"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  const std::vector<JsonDevice> devices = ReadJsonListing(listing.out);

  // Every batch device (.10-.34 and .40-.64) to its address plus 100; one
  // row with a password its device refuses; then the bad rows.
  std::string plan = "mac,ip,password\n";
  std::map<std::string, std::string> planned;  // MAC -> new address
  std::string wrongPasswordMac;
  for (const JsonDevice& d : devices) {
    const std::string& name = d.at("name");
    if (name.rfind("Aisle Camera", 0) != 0 && name.rfind("Rack NVR", 0) != 0) continue;
    const std::string ip = d.at("ip");
    const std::string to = ip.substr(0, ip.rfind('.') + 1) + std::to_string(std::atoi(ip.substr(ip.rfind('.') + 1).c_str()) + 100);
    const bool wrong = wrongPasswordMac.empty() && name.rfind("Aisle Camera", 0) == 0;
    if (wrong) wrongPasswordMac = d.at("mac");
    plan += d.at("mac") + "," + to + "," + (wrong ? "not-the-password" : "") + "\n";
    planned[d.at("mac")] = to;
  }
  ASSERT_EQ(planned.size(), 50u) << listing.out;
  plan += "02:00:00:00:00:99,192.168.1.240,\n";  // no such device
  plan += "00:1A:2B:3C:5E:01,192.168.1.241,\n";  // clashes with the next row
  plan += "00:1A:2B:3C:5E:03,192.168.1.241,\n";
  plan += "00:1A:2B:3C:5E:02,192.168.1.210,\n";  // the porch camera holds that address
  const std::wstring planFile = TempPath(L"plan.csv");
  const std::wstring reportFile = TempPath(L"report.csv");
  WriteAll(planFile, plan);
  const std::size_t planLines = 1 + planned.size();

  const std::size_t modifiesBefore = SimulatorModifyLines();
  const CliRun dry = RunCli({L"batch", L"--seconds", kSeconds, L"--plan", planFile, L"--dry-run", L"--password-stdin"}, "admin\n");
  EXPECT_EQ(dry.status, 2) << dry.out << dry.err;
  EXPECT_NE(dry.out.find("54 rows: 50 would change, 4 refused"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("refused: no device with MAC 02:00:00:00:00:99 was found"), std::string::npos) << dry.out;
  EXPECT_EQ(SimulatorModifyLines(), modifiesBefore) << "the dry run sent a change";

  const CliRun run = RunCli({L"batch", L"--seconds", kSeconds, L"--plan", planFile, L"--report", reportFile,
                             L"--password-stdin"}, "admin\n");
  EXPECT_EQ(run.status, 1) << "refused (2) and failed (3) rows differ in status\n" << run.out << run.err;
  EXPECT_NE(run.out.find("54 rows: 49 done, 1 failed, 4 refused"), std::string::npos) << run.out << run.err;

  const std::vector<JsonDevice> report = ReadCsvListing(ReadAll(reportFile));
  ASSERT_EQ(report.size(), 54u);
  for (const JsonDevice& row : report) {
    const std::size_t line = static_cast<std::size_t>(std::atoi(row.at("line").c_str()));
    SCOPED_TRACE(row.at("mac"));
    if (row.at("mac") == wrongPasswordMac) {
      EXPECT_EQ(row.at("outcome"), "failed");
      EXPECT_EQ(row.at("message"), "Password error!");
    } else if (line <= planLines) {
      EXPECT_EQ(row.at("outcome"), "done") << row.at("message");
      EXPECT_EQ(row.at("new_ip"), planned[row.at("mac")]);
    } else {
      EXPECT_EQ(row.at("outcome"), "refused");
      EXPECT_FALSE(row.at("message").empty());
    }
  }
  // Two of them asked directly: at the new address, the old one empty.
  const std::string& someMac = planned.begin()->first;
  EXPECT_EQ(StateValue(StatePage(planned[someMac]), "MAC"), someMac);
  EXPECT_EQ(StateValue(StatePage("192.168.1.241"), "MAC"), "") << "a refused clash reached a device";
}

}  // namespace
}  // namespace tessaly::e2e
