// tessaly-sim: builds a private network of simulated devices in network
// namespaces and plays their side of the discovery protocol until SIGINT or
// SIGTERM, then removes everything it built.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/byte_io.h"
#include "sim/config.h"
#include "sim/device_control.h"
#include "sim/device_power.h"
#include "sim/discovery_service.h"
#include "sim/event_loop.h"
#include "sim/firmware_service.h"
#include "sim/firmware_stream.h"
#include "sim/http_server.h"
#include "sim/link_server.h"
#include "sim/log.h"
#include "sim/modify_service.h"
#include "sim/netns.h"
#include "sim/onvif_device_service.h"
#include "sim/onvif_discovery_service.h"
#include "sim/web_interface.h"

using namespace tessaly;
using namespace tessaly::sim;

namespace {

// Above this many devices the devices get permanent neighbour entries for
// the tool addresses unless told otherwise (see NetworkOptions).
constexpr std::size_t kStaticNeighbourThreshold = 200;

// Printed after an argument error and for --help.
const char kUsage[] =
    "usage: tessaly-sim [--config FILE.json] [--device key=value,...]... [options]\n"
    "  --config FILE       network description (segments and devices)\n"
    "  --device OPTIONS    one more device, e.g. ip=192.168.1.20,type=DVR,type_code=550\n"
    "  --prefix NAME       namespace prefix (default tsly): NAME-tool, NAME-sw\n"
    "  --ready-file PATH   written once every device listens; removed at exit\n"
    "  --record FILE       append one JSON line per firmware stream the devices took\n"
    "  --verbose           log every request and reply\n"
    "  --seed N            seed of the random reply delays (default 1)\n"
    "  --name-devices      also mount device namespaces as NAME-d<index>\n"
    "  --neighbours MODE   static|dynamic ARP for the tool addresses (default:\n"
    "                      static above 200 devices)\n"
    "  --check             read the configuration, list the devices and exit\n"
    "  --cleanup           remove namespaces left by a crashed run and exit\n";

// network gathers --prefix and --name-devices; its staticNeighbours is filled in later by Run from
// neighbours and the device count.
struct Options {
  std::string configPath;
  std::vector<std::string> deviceOptions;
  std::string readyFile;
  std::string recordFile;
  std::uint32_t seed = 1;
  std::string neighbours;
  bool check = false;
  bool cleanupOnly = false;
  NetworkOptions network;
};

// Walks argv once; a value option takes the next argument through value, which advances i. A later
// --config or --prefix replaces an earlier one, while each --device adds one more. The first
// problem sets error and returns false.
bool ParseArgs(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--config") {
      if (!value(o.configPath)) return false;
    } else if (a == "--device") {
      if (!value(v)) return false;
      o.deviceOptions.push_back(v);
    } else if (a == "--prefix") {
      if (!value(o.network.prefix)) return false;
    } else if (a == "--ready-file") {
      if (!value(o.readyFile)) return false;
    } else if (a == "--record") {
      if (!value(o.recordFile)) return false;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      // strtoul takes leading digits only, so "12x" gives 12 and a value with no leading digits
      // gives 0.
      o.seed = static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
    } else if (a == "--neighbours") {
      if (!value(o.neighbours)) return false;
      if (o.neighbours != "static" && o.neighbours != "dynamic") {
        error = "--neighbours takes static or dynamic";
        return false;
      }
    } else if (a == "--verbose" || a == "-v") {
      // Verbose is global and set during parsing, so it holds for every later log call.
      SetVerbose(true);
    } else if (a == "--name-devices") {
      o.network.nameDevices = true;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--cleanup") {
      o.cleanupOnly = true;
    } else if (a == "--help" || a == "-h") {
      // --help prints usage and exits with status 0 at once, ignoring the remaining arguments.
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // Checked after the loop so the default prefix and one given by --prefix pass the same test.
  if (!ValidPrefix(o.network.prefix)) {
    error = "--prefix must be 1 to 16 of a-z, 0-9, '-', '_', starting with a letter";
    return false;
  }
  return true;
}

// Output of --check: one line per segment with its tool addresses, then three lines per device
// with its settings.
void ListDevices(const NetworkConfig& config) {
  for (const Segment& s : config.segments) {
    std::string tools;
    for (const ToolAddress& a : s.tool) tools += " " + DottedText(a.ip) + "/" + std::to_string(a.prefixLength);
    std::printf("segment %s: tool%s\n", s.name.c_str(), tools.c_str());
  }
  for (const Device& d : config.devices) {
    std::printf("#%d %-8s %-9s %5d %-15s %-15s %s \"%s\" \"%s\" delay %u-%u%s%s\n", d.index, d.segment.c_str(),
                d.typeText.c_str(), d.typeCode, DottedText(d.net.ip).c_str(), DottedText(d.net.mask).c_str(),
                FamilyName(d.family), d.name.c_str(), d.firmware.c_str(), d.delayMinMs, d.delayMaxMs,
                d.misbehaviours ? " misbehave " : "", MisbehaviourNames(d.misbehaviours).c_str());
    std::printf("    sdk %s, kel %s%s%s\n", d.session.sdk ? "on" : "off", d.session.kel ? "on" : "off",
                d.session.misbehaviours ? ", session " : "", SessionMisbehaviourNames(d.session.misbehaviours).c_str());
    std::printf("    modify %s, web %s%s%s, onvif %s%s%s, stream %s%s%s%s\n",
                d.modifyKinds ? ModifyKindNames(d.modifyKinds).c_str() : "none",
                d.web.enabled ? std::to_string(d.net.httpPort).c_str() : "off", d.web.misbehaviours ? " " : "",
                WebMisbehaviourNames(d.web.misbehaviours).c_str(), d.onvif.enabled ? "on" : "off",
                d.onvif.quirks ? " " : "", OnvifQuirkNames(d.onvif.quirks).c_str(),
                FirmwareStreamName(d.upgrade.stream), d.upgrade.progress ? " with progress" : "",
                d.upgrade.misbehaviours ? " " : "", UpgradeMisbehaviourNames(d.upgrade.misbehaviours).c_str());
  }
}

// Room for every socket and namespace handle of a large network.
void RaiseFileLimit() {
  rlimit lim{};
  // Only lifts the soft limit to the hard one; a failing call leaves the limit as it was without a
  // message.
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
}

// Writes PATH.tmp and renames it into place, so a reader waiting for PATH never sees a
// half-written file; the stream state is checked while the file is still open.
bool WriteReadyFile(const std::string& path, const Network& network, std::size_t devices) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << "pid=" << getpid() << "\n"
        << "tool=" << network.ToolNamespace() << "\n"
        << "switch=" << network.SwitchNamespace() << "\n"
        << "devices=" << devices << "\n";
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Handed to Network::Build so a long build can notice a pending SIGINT, SIGTERM or SIGHUP.
bool SignalPending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGINT) || sigismember(&pending, SIGTERM) || sigismember(&pending, SIGHUP);
}

// Returns 2 when the configuration does not load or finish, 1 for a runtime failure, and 0 after a
// clean shutdown or a cleanup run.
int Run(const Options& o) {
  NetworkConfig config;
  std::string error;
  if (o.cleanupOnly) {
    int lock = LockPrefix(o.network.prefix, error);
    if (lock < 0) {
      LogLine(error);
      return 1;
    }
    int n = RemoveStaleNamespaces(o.network.prefix);
    UnlockPrefix(o.network.prefix, lock);
    LogLine("removed " + std::to_string(n) + " namespace(s) with prefix " + o.network.prefix);
    return 0;
  }
  // The configuration grows in order: the optional file, then each --device as given, then
  // FinishConfig.
  if (!o.configPath.empty() && !LoadConfigFile(o.configPath, config, error)) {
    LogLine(error);
    return 2;
  }
  for (const std::string& options : o.deviceOptions) {
    if (!AddDeviceOption(options, config, error)) {
      LogLine(error);
      return 2;
    }
  }
  if (!FinishConfig(config, error)) {
    LogLine(error);
    return 2;
  }
  if (o.check) {
    ListDevices(config);
    return 0;
  }
  EventLoop loop;
  if (!loop.Init(error)) {
    LogLine(error);
    return 1;
  }
  RaiseFileLimit();
  NetworkOptions netOptions = o.network;
  // Without --neighbours, more than 200 devices means static entries; an explicit mode wins either
  // way.
  netOptions.staticNeighbours = o.neighbours.empty() ? config.devices.size() > kStaticNeighbourThreshold
                                                     : o.neighbours == "static";
  Network network;
  std::uint64_t t0 = EventLoop::NowMs();
  if (!network.Build(config, netOptions, SignalPending, error)) {
    LogLine("network not built: " + error);
    return 1;
  }
  std::uint64_t built = EventLoop::NowMs();
  // The services hold references to config.devices, the loop and each other, and are all locals of
  // Run, so they live until loop.Run returns and the shutdown calls finish.
  DiscoveryService discovery(loop, config.devices, o.seed);
  DeviceControl control(config.devices, network);
  ModifyService modify(loop, config.devices, discovery, control);
  modify.Attach();
  HttpServer http(loop);
  OnvifDeviceService onvifDevice(config.devices, control);
  WebService web(http, config.devices, onvifDevice);
  DevicePower power(loop, config.devices, network);
  FirmwareService firmware(loop, config.devices, power, o.recordFile);
  // Upgrade uploads are picked out of web connections by their first bytes, as SDK sessions are in
  // AttachSdk.
  http.RouteByFirstBytes(kUpgradeMagic, [&](int index, int fd, std::string firstBytes, const HttpPeer& peer) {
    firmware.Take(index, fd, std::move(firstBytes), peer);
  });
  web.SetProgressSource([&](int index) { return firmware.Progress(index); });
  OnvifDiscoveryService wsDiscovery(loop, config.devices, o.seed + 1);
  LinkServer links(loop, config.devices, power);
  links.AttachSdk(http);
  // A new HTTP port means a new listener, opened inside the device.
  control.OnHttpPortChange([&](int index, std::uint32_t, std::uint32_t port) {
    std::string e;
    if (!network.InDevice(index, [&] { return web.Open(index, e); }))
      LogLine(DeviceLabel(config.devices[static_cast<std::size_t>(index)]) + ": no listener on port " +
              std::to_string(port) + ": " + e);
  });
  if (!control.AddSecondAddresses(error)) {
    LogLine(error);
    return 1;
  }
  for (const Device& d : config.devices) {
    bool ok = network.InDevice(
        d.index, [&] {
          return discovery.Open(d.index, error) && web.Open(d.index, error) && wsDiscovery.Open(d.index, error) &&
                 links.OpenKel(d.index, error);
        });
    if (!ok) {
      // An empty error is reported as a failure to enter the namespace.
      LogLine(DeviceLabel(d) + ": " + (error.empty() ? "cannot enter namespace" : error));
      return 1;
    }
  }
  LogLine("network " + network.ToolNamespace() + " ready: " + std::to_string(config.segments.size()) +
          " segment(s), " + std::to_string(config.devices.size()) + " device(s); namespaces built in " +
          std::to_string(built - t0) + " ms, sockets in " + std::to_string(EventLoop::NowMs() - built) + " ms");
  if (!o.readyFile.empty() && !WriteReadyFile(o.readyFile, network, config.devices.size())) {
    LogLine("cannot write " + o.readyFile);
    return 1;
  }
  // The handler only stops the loop; all teardown happens after Run returns.
  loop.OnSignal([&](int sig) {
    LogLine(std::string("signal ") + strsignal(sig) + ", shutting down");
    loop.Stop();
  });
  loop.Run();
  // Sockets are closed before TearDown removes the namespaces they live in; the ready file is
  // removed last.
  wsDiscovery.CloseAll();
  firmware.CloseAll();
  links.CloseAll();
  http.CloseAll();
  discovery.CloseAll();
  network.TearDown();
  if (!o.readyFile.empty()) std::remove(o.readyFile.c_str());
  LogLine("network removed");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseArgs(argc, argv, options, error)) {
    std::fprintf(stderr, "tessaly-sim: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  // A std::exception escaping Run is logged and gives status 1.
  try {
    return Run(options);
  } catch (const std::exception& e) {
    LogLine(std::string("fatal: ") + e.what());
    return 1;
  }
}
