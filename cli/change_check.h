// Whether new network parameters may go to a found device, decided before
// anything is sent: the window's checks in the order of the path the
// device's type takes (account, addresses, ports, mask, same segment), plus
// the console's refusals of changes a path cannot carry. Used by `set` for
// its one device and by `batch` for every plan row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/device_record.h"
#include "cli/exit_status.h"

namespace tessaly::cli {

// How the window changes a device: the Old protocol's broadcast, or by the
// type code below 500, 500 to 899, 900 and above.
enum class ModifyRoute { kOldBroadcast, kUdp, kUdpEx, kOnvif };
ModifyRoute RouteOf(const ConsoleDevice& device);

// The settings a change can touch, in report order, named as in the
// listings and the plan file: ip, netmask, gateway, dns, dhcp, http_port,
// rtsp_port.
enum class Setting { kIp, kNetmask, kGateway, kDns, kDhcp, kHttpPort, kRtspPort };
constexpr std::size_t kSettingCount = 7;
constexpr std::array<Setting, kSettingCount> kSettings = {Setting::kIp,      Setting::kNetmask, Setting::kGateway,
                                                          Setting::kDns,     Setting::kDhcp,    Setting::kHttpPort,
                                                          Setting::kRtspPort};
const char* SettingName(Setting setting);

// One text per setting, in kSettings order.
using SettingTexts = std::array<std::wstring, kSettingCount>;

// The device's settings as its row shows them; dhcp as "on" or "off"; the
// Old layout's gateway, DNS and DHCP are unknown and empty.
SettingTexts CurrentSettingTexts(const ConsoleDevice& device);

// Typed settings: addresses host order, first octet most significant.
struct NetworkSettings {
  std::uint32_t ip = 0;
  std::uint32_t netmask = 0;
  std::uint32_t gateway = 0;
  std::uint32_t dns = 0;
  bool dhcp = false;
  int httpPort = 0;
  int rtspPort = 0;
};
SettingTexts TextsOf(const NetworkSettings& settings);

struct SettingChange {
  Setting setting;
  std::wstring oldText;  // empty when the device does not show it (Old layout)
  std::wstring newText;
};

struct ChangeVerdict {
  // Empty when the change may go ahead; otherwise the reason it may not,
  // with the window's text where a window check refused it.
  std::wstring refusal;
  ExitStatus status = ExitStatus::kSuccess;  // of the refusal (ExitStatusOfWindowText for window texts)
  // The refusal is the segment question, which --yes answers with OK.
  bool needsYes = false;
  ModifyRoute route = ModifyRoute::kUdp;
  // What the device should hold afterwards, every setting filled in: the
  // requested values, the device's own for the rest, the RTSP port as the
  // window ties it to the HTTP port, the gateway the gateway rule fills in.
  NetworkSettings target;
  // The settings that change, in kSettings order. Empty: nothing to send.
  // On the Old path the gateway and DHCP flag always go out, so they are
  // listed (with an empty old text) whenever anything changes.
  std::vector<SettingChange> changes;

  bool Accepted() const { return refusal.empty(); }
};

// The verdict for `change` on `device` with the account `user`/`password`;
// `yes` answers the segment question with OK. A change that alters nothing
// is accepted with no changes and runs no check.
ChangeVerdict CheckChange(const ConsoleDevice& device, const ParameterChange& change, std::wstring_view user,
                          std::wstring_view password, bool yes);

// Whether `found` (the device as a later search lists it) shows `target`:
// empty when every setting its row shows has the target's value, otherwise
// the first that differs, "ip is 192.168.1.64, not 192.168.1.164". The Old
// layout shows no gateway, DNS or DHCP state; with DHCP on the address,
// mask, gateway and DNS are the DHCP server's and are not compared.
std::wstring SettingsDifference(const ConsoleDevice& found, const NetworkSettings& target);

}  // namespace tessaly::cli
