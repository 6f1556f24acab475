// Network namespaces, veths and bridges for the simulated network. Named
// namespaces are mounted under /run/netns the way `ip netns add` does, so
// `ip netns exec P-tool ...` runs programs on the tool side.
#include "sim/netns.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "core/byte_io.h"
#include "sim/netlink.h"

namespace tessaly::sim {

namespace {

constexpr char kNetnsRunDir[] = "/run/netns";
constexpr char kLockDir[] = "/run/tessaly-sim";
constexpr char kThreadNetns[] = "/proc/thread-self/ns/net";
// Upper length accepted by ValidPrefix.
constexpr std::size_t kMaxPrefix = 16;
constexpr char kDeviceInterface[] = "eth0";
constexpr std::uint32_t kMulticastNet = 0xE0000000;  // 224.0.0.0/4
constexpr int kMulticastPrefix = 4;

// Decides whether BuildTool adds a multicast route on every segment.
bool HasOnvifDevices(const NetworkConfig& config) {
  for (const Device& d : config.devices) {
    if (d.onvif.enabled) return true;
  }
  return false;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// The result is only a return value, and QuietNamespace ignores it, so a key that does not exist
// leaves that setting unchanged. A short write counts as failure.
bool WriteSysctl(const std::string& key, const char* value) {
  std::string path = "/proc/sys/" + key;
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, value, std::strlen(value)) == static_cast<ssize_t>(std::strlen(value));
  close(fd);
  return ok;
}

// Settings every namespace of ours gets before its first interface: no IPv6
// (no link-local chatter, no duplicate address detection across a thousand
// devices) and no reverse-path filter (replies from devices whose address
// lies outside the receiver's subnets must still be taken).
void QuietNamespace() {
  WriteSysctl("net/ipv6/conf/all/disable_ipv6", "1");
  WriteSysctl("net/ipv6/conf/default/disable_ipv6", "1");
  WriteSysctl("net/ipv4/conf/all/rp_filter", "0");
  WriteSysctl("net/ipv4/conf/default/rp_filter", "0");
  // A device that moves within its subnet, or holds a second address, must
  // keep its other addresses when one goes; without promotion the kernel
  // deletes every secondary address along with the primary.
  WriteSysctl("net/ipv4/conf/all/promote_secondaries", "1");
  WriteSysctl("net/ipv4/conf/default/promote_secondaries", "1");
}

// /run/netns must be a shared mount so that namespaces mounted there are
// seen from other mount namespaces; `ip netns add` sets it up the same way.
bool PrepareRunDir(std::string& error) {
  // EEXIST is accepted, since an earlier run or ip may have created the directory.
  if (mkdir(kNetnsRunDir, 0755) != 0 && errno != EEXIST) {
    error = Errno("mkdir /run/netns");
    return false;
  }
  bool bound = false;
  // The first try makes the directory shared. EINVAL means it is not yet a mount point, so it is
  // bind-mounted onto itself once and the loop retries. Any other error, or EINVAL after the bind,
  // fails.
  while (mount("", kNetnsRunDir, "none", MS_SHARED | MS_REC, nullptr) != 0) {
    if (errno != EINVAL || bound) {
      error = Errno("make /run/netns shared");
      return false;
    }
    if (mount(kNetnsRunDir, kNetnsRunDir, "none", MS_BIND | MS_REC, nullptr) != 0) {
      error = Errno("bind /run/netns");
      return false;
    }
    bound = true;
  }
  return true;
}

std::string NetnsPath(const std::string& name) { return std::string(kNetnsRunDir) + "/" + name; }

std::string LockPath(const std::string& prefix) { return std::string(kLockDir) + "/" + prefix + ".lock"; }

// Mounts the calling thread's namespace as /run/netns/<name>.
bool MountCurrentNetns(const std::string& name, std::string& error) {
  std::string path = NetnsPath(name);
  // O_EXCL makes a leftover file of the same name an error, which is why Build removes stale
  // namespaces first. The empty file only serves as the bind-mount target.
  int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0);
  if (fd < 0) {
    error = Errno("create " + path);
    return false;
  }
  close(fd);
  // The bind mount keeps the namespace alive after every fd and thread has left it. If it fails,
  // the placeholder file is removed.
  if (mount(kThreadNetns, path.c_str(), "none", MS_BIND, nullptr) != 0) {
    error = Errno("mount " + path);
    unlink(path.c_str());
    return false;
  }
  return true;
}

bool RemoveNamedNetns(const std::string& name) {
  std::string path = NetnsPath(name);
  // MNT_DETACH unmounts lazily even while the namespace is in use. The result reports only whether
  // the file was removed.
  umount2(path.c_str(), MNT_DETACH);
  return unlink(path.c_str()) == 0;
}

// Moves the calling thread into a fresh namespace; returns an fd for it.
int EnterNewNetns(std::string& error) {
  // Only the calling thread changes namespace. The returned fd keeps the namespace alive and is
  // what setns and peer placement use later. On failure it is -1 with error set.
  if (unshare(CLONE_NEWNET) != 0) {
    error = Errno("unshare(CLONE_NEWNET)");
    return -1;
  }
  int fd = open(kThreadNetns, O_RDONLY | O_CLOEXEC);
  if (fd < 0) error = Errno(kThreadNetns);
  return fd;
}

bool IsOurDeviceName(const std::string& name, const std::string& prefix) {
  std::string head = prefix + "-d";
  // Requires "<prefix>-d" followed by at least one digit and nothing else. With prefix "sim",
  // "sim-d12" matches, but "sim-d" and "sim-d1a" do not.
  if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return false;
  for (std::size_t i = head.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

bool SetUpLoopback(Netlink& link, std::string& error) { return link.SetUp("lo", 0, error); }

std::string BridgeName(std::size_t segment) { return "br" + std::to_string(segment); }
std::string ToolPeerName(std::size_t segment) { return "t" + std::to_string(segment); }
std::string DevicePeerName(int index) { return "d" + std::to_string(index); }

// An unknown segment name falls back to segment 0.
std::size_t SegmentIndex(const NetworkConfig& config, const std::string& name) {
  for (std::size_t i = 0; i < config.segments.size(); ++i) {
    if (config.segments[i].name == name) return i;
  }
  return 0;
}

}  // namespace

bool ValidPrefix(const std::string& prefix) {
  // The prefix must be 1 to 16 characters long, beginning with a lowercase letter.
  if (prefix.empty() || prefix.size() > kMaxPrefix) return false;
  if (!(prefix[0] >= 'a' && prefix[0] <= 'z')) return false;
  for (char c : prefix) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

int RemoveStaleNamespaces(const std::string& prefix) {
  // An invalid prefix removes nothing. Names are collected first and removed afterwards so readdir
  // is not disturbed. Only the tool, switch and device names this program creates are touched, and
  // the count removed is returned.
  if (!ValidPrefix(prefix)) return 0;
  std::vector<std::string> names;
  if (DIR* dir = opendir(kNetnsRunDir)) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name == prefix + "-tool" || name == prefix + "-sw" || IsOurDeviceName(name, prefix)) names.push_back(name);
    }
    closedir(dir);
  }
  int removed = 0;
  for (const std::string& name : names) removed += RemoveNamedNetns(name) ? 1 : 0;
  return removed;
}

Network::Network() = default;

Network::~Network() { TearDown(); }

// Sets the calling thread back to the namespace recorded in Build.
bool Network::ReturnHome() { return setns(homeFd_, CLONE_NEWNET) == 0; }

// The lock lasts as long as the returned fd stays open. LOCK_NB makes a second simulator with the
// same prefix fail at once instead of waiting. The mkdir result is ignored because open reports
// any real problem.
int LockPrefix(const std::string& prefix, std::string& error) {
  if (!ValidPrefix(prefix)) {
    error = "prefix must be 1 to 16 of a-z, 0-9, '-', '_', starting with a letter";
    return -1;
  }
  mkdir(kLockDir, 0755);
  std::string lockPath = LockPath(prefix);
  for (;;) {
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = Errno("open " + lockPath);
      return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      error = "another simulator with prefix \"" + prefix + "\" is running";
      close(fd);
      return -1;
    }
    // The holder removes the file when it ends; a lock taken on a file that
    // was removed meanwhile guards nothing, so take the new file's instead.
    struct stat held {}, current {};
    if (fstat(fd, &held) == 0 && stat(lockPath.c_str(), &current) == 0 && held.st_ino == current.st_ino &&
        held.st_dev == current.st_dev)
      return fd;
    close(fd);
  }
}

void UnlockPrefix(const std::string& prefix, int fd) {
  if (fd < 0) return;
  // The file is unlinked before the fd is closed, so a process that then locks the old file sees
  // an inode mismatch and retries on the new one.
  unlink(LockPath(prefix).c_str());
  close(fd);
}

bool Network::Build(const NetworkConfig& config, const NetworkOptions& options,
                    const std::function<bool()>& cancelled, std::string& error) {
  // The order is lock, stale cleanup, record home, then switch, tool and devices. The switch comes
  // first because the other two put veth peers into switchFd_ and enslave them to its bridges.
  // Each builder leaves the thread in its own namespace until ReturnHome.
  options_ = options;
  lockFd_ = LockPrefix(options.prefix, error);
  if (lockFd_ < 0) return false;
  RemoveStaleNamespaces(options.prefix);
  homeFd_ = open(kThreadNetns, O_RDONLY | O_CLOEXEC);
  if (homeFd_ < 0) {
    error = Errno(kThreadNetns);
    TearDown();
    return false;
  }
  bool ok = PrepareRunDir(error) && BuildSwitch(config, error) && BuildTool(config, error);
  for (std::size_t i = 0; ok && i < config.devices.size(); ++i) {
    // Checked before each device so a long build can stop early. TearDown then removes whatever
    // was built.
    if (cancelled && cancelled()) {
      error = "cancelled";
      ok = false;
      break;
    }
    ok = BuildDevice(config, config.devices[i], error);
    if (!ok) error = DeviceLabel(config.devices[i]) + ": " + error;
  }
  ReturnHome();
  if (!ok) TearDown();
  return ok;
}

bool Network::BuildSwitch(const NetworkConfig& config, std::string& error) {
  // The thread stays in the switch namespace for the rest of this builder. switchLink_ is kept
  // open for enslaving ports later.
  switchFd_ = EnterNewNetns(error);
  if (switchFd_ < 0 || !MountCurrentNetns(SwitchNamespace(), error)) return false;
  named_.push_back(SwitchNamespace());
  QuietNamespace();
  switchLink_ = std::make_unique<Netlink>();
  if (!switchLink_->Open(error) || !SetUpLoopback(*switchLink_, error)) return false;
  for (std::size_t i = 0; i < config.segments.size(); ++i) {
    int index = 0;
    if (!switchLink_->CreateBridge(BridgeName(i), error) || !switchLink_->SetUp(BridgeName(i), 0, error) ||
        !switchLink_->GetLink(BridgeName(i), index, nullptr, error))
      return false;
    // Bridge i serves config.segments[i], and bridgeIndex_ follows the same order.
    bridgeIndex_.push_back(index);
  }
  return true;
}

bool Network::BuildTool(const NetworkConfig& config, std::string& error) {
  toolFd_ = EnterNewNetns(error);
  if (toolFd_ < 0 || !MountCurrentNetns(ToolNamespace(), error)) return false;
  named_.push_back(ToolNamespace());
  QuietNamespace();
  Netlink link;
  if (!link.Open(error) || !SetUpLoopback(link, error)) return false;
  for (std::size_t i = 0; i < config.segments.size(); ++i) {
    const Segment& seg = config.segments[i];
    int index = 0;
    std::array<std::uint8_t, 6> mac{};
    // The tool end takes the segment's name, and its peer t<i> is created in the switch namespace.
    // The peer is enslaved to bridge i only after addresses and routes are in place.
    if (!link.CreateVeth(seg.name, nullptr, ToolPeerName(i), switchFd_, error) ||
        !link.SetUp(seg.name, 0, error) || !link.GetLink(seg.name, index, &mac, error))
      return false;
    std::vector<std::uint32_t> ips;
    for (const ToolAddress& a : seg.tool) {
      if (!link.AddAddress(index, a.ip, a.prefixLength, error)) {
        error = "tool address " + DottedText(a.ip) + " on " + seg.name + ": " + error;
        return false;
      }
      ips.push_back(a.ip);
    }
    // toolIps_ and toolMacs_ are indexed by segment for BuildDevice's neighbour entries.
    toolIps_.push_back(ips);
    toolMacs_.push_back(mac);
    if (HasOnvifDevices(config) &&
        !link.AddInterfaceRoute(kMulticastNet, kMulticastPrefix, index, static_cast<std::uint32_t>(i), error)) {
      error = "multicast route on " + seg.name + ": " + error;
      return false;
    }
    if (!switchLink_->SetUp(ToolPeerName(i), bridgeIndex_[i], error)) return false;
  }
  return true;
}

bool Network::BuildDevice(const NetworkConfig& config, const Device& device, std::string& error) {
  std::size_t seg = SegmentIndex(config, device.segment);
  int fd = EnterNewNetns(error);
  if (fd < 0) return false;
  // The fd is stored before anything else can fail so TearDown closes it. Positions in deviceFds_
  // follow build order, and InDevice looks devices up by that position.
  deviceFds_.push_back(fd);
  if (options_.nameDevices) {
    std::string name = options_.prefix + "-" + DevicePeerName(device.index);
    if (!MountCurrentNetns(name, error)) return false;
    named_.push_back(name);
  }
  QuietNamespace();
  Netlink link;
  int index = 0;
  // The interface's own MAC is made from the device index: configured MACs
  // may repeat on purpose (duplicate tests) and would confuse the bridge.
  MacAddress mac = {0x02, 0x54, 0x53, 0xEE, 0, 0};
  // For index 70000 (0x011170) this gives 02:54:53:EF:11:70, and index 0 gives 02:54:53:EE:00:00.
  // Only the low 24 bits of the index are used.
  mac[3] = static_cast<std::uint8_t>(0xEE ^ ((device.index >> 16) & 0xFF));
  mac[4] = static_cast<std::uint8_t>(device.index >> 8);
  mac[5] = static_cast<std::uint8_t>(device.index);
  int prefix = MaskPrefixLength(device.net.mask);
  // A prefix of 0 from MaskPrefixLength is replaced by 32, so no broadcast is added for it.
  if (prefix == 0) prefix = 32;
  bool ok = link.Open(error) && SetUpLoopback(link, error) &&
            link.CreateVeth(kDeviceInterface, &mac, DevicePeerName(device.index), switchFd_, error) &&
            link.SetUp(kDeviceInterface, 0, error) && link.GetLink(kDeviceInterface, index, nullptr, error) &&
            link.AddAddress(index, device.net.ip, prefix, error) && link.AddOnLinkDefaultRoute(index, error);
  if (ok && options_.staticNeighbours) {
    // Permanent entries for every tool address on the segment let the device send to the tool
    // without ARP resolution.
    for (std::uint32_t ip : toolIps_[seg]) {
      if (!(ok = link.AddPermanentNeighbour(index, ip, toolMacs_[seg], error))) break;
    }
  }
  // Pushed even on failure so deviceIfIndex_ stays aligned with deviceFds_.
  deviceIfIndex_.push_back(index);
  // The switch-side peer joins its bridge last, after the device's address and route exist.
  return ok && switchLink_->SetUp(DevicePeerName(device.index), bridgeIndex_[seg], error);
}

bool Network::MoveDeviceAddress(int index, std::uint32_t oldIp, int oldPrefix, std::uint32_t newIp, int newPrefix,
                                std::string& error) {
  if (oldIp == newIp && oldPrefix == newPrefix) return true;
  bool ok = InDevice(index, [&] {
    Netlink link;
    int ifindex = deviceIfIndex_[static_cast<std::size_t>(index)];
    if (!link.Open(error)) return false;
    // Same address, new prefix: the kernel keys addresses by both, so the
    // old one must go first.
    if (oldIp == newIp) {
      return link.DeleteAddress(ifindex, oldIp, oldPrefix, error) && link.AddAddress(ifindex, newIp, newPrefix, error) &&
             link.ReplaceOnLinkDefaultRoute(ifindex, error);
    }
    // A different address is added before the old one is deleted, so the interface always holds
    // one, and promote_secondaries keeps the new one when the old primary goes. The default route
    // is then put in place with REPLACE, so it holds whatever the address change did to it.
    return link.AddAddress(ifindex, newIp, newPrefix, error) && link.DeleteAddress(ifindex, oldIp, oldPrefix, error) &&
           link.ReplaceOnLinkDefaultRoute(ifindex, error);
  });
  // InDevice fails without setting error for a bad index or a failed setns.
  if (!ok && error.empty()) error = "cannot enter the device namespace";
  return ok;
}

bool Network::AddDeviceAddress(int index, std::uint32_t ip, int prefixLength, std::string& error) {
  bool ok = InDevice(index, [&] {
    Netlink link;
    return link.Open(error) && link.AddAddress(deviceIfIndex_[static_cast<std::size_t>(index)], ip, prefixLength, error);
  });
  if (!ok && error.empty()) error = "cannot enter the device namespace";
  return ok;
}

bool Network::RemoveDeviceAddress(int index, std::uint32_t ip, int prefixLength, std::string& error) {
  bool ok = InDevice(index, [&] {
    Netlink link;
    return link.Open(error) &&
           link.DeleteAddress(deviceIfIndex_[static_cast<std::size_t>(index)], ip, prefixLength, error);
  });
  if (!ok && error.empty()) error = "cannot enter the device namespace";
  return ok;
}

bool Network::RestoreDeviceAddress(int index, std::uint32_t ip, int prefixLength, std::string& error) {
  bool ok = InDevice(index, [&] {
    Netlink link;
    const int ifindex = deviceIfIndex_[static_cast<std::size_t>(index)];
    return link.Open(error) && link.AddAddress(ifindex, ip, prefixLength, error) &&
           link.ReplaceOnLinkDefaultRoute(ifindex, error);
  });
  if (!ok && error.empty()) error = "cannot enter the device namespace";
  return ok;
}

// Runs fn in the device's namespace, so any Netlink opened inside it binds there, and always
// returns home afterwards. An out-of-range index returns false without calling fn.
bool Network::InDevice(int index, const std::function<bool()>& fn) {
  if (index < 0 || static_cast<std::size_t>(index) >= deviceFds_.size()) return false;
  if (setns(deviceFds_[index], CLONE_NEWNET) != 0) return false;
  bool ok = fn();
  ReturnHome();
  return ok;
}

void Network::TearDown() {
  // Returning home first makes the closing and unmounting happen from the original namespace.
  if (homeFd_ >= 0) ReturnHome();
  // Closing the last reference to a device namespace deletes it with its
  // veth; the peers in the switch go with the pair.
  for (int fd : deviceFds_) close(fd);
  deviceFds_.clear();
  deviceIfIndex_.clear();
  // Named namespaces go in reverse order of creation: devices, then tool, then switch.
  for (auto it = named_.rbegin(); it != named_.rend(); ++it) RemoveNamedNetns(*it);
  named_.clear();
  switchLink_.reset();
  for (int* fd : {&switchFd_, &toolFd_, &homeFd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  bridgeIndex_.clear();
  toolIps_.clear();
  toolMacs_.clear();
  // The lock is released last, after every namespace under this prefix is gone, so a new run never
  // finds half-removed ones.
  UnlockPrefix(options_.prefix, lockFd_);
  lockFd_ = -1;
}

}  // namespace tessaly::sim
