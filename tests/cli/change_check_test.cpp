// A change against a found device: the window's checks in the order of
// each path, the console's refusals of changes a path cannot carry, the RTSP
// port tied or locked by type code, the gateway rule of the Old path, and
// the list of what changes.
#include "cli/change_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/cli/cli_test_devices.h"

namespace tessaly::cli {
namespace {

using namespace testing_devices;

// This is the segment question, the one refusal that --yes can answer, as the loop checks through
// needsYes.
constexpr wchar_t kSegment[] = L"IP address and gate way are not in the same network segment! are you sure modify?";

// Only well-formed literals go in, since the parsed optional is dereferenced without a check.
std::uint32_t Ip(const wchar_t* text) { return *ParseIpv4(text); }

// Each Case is one row of the refusal table. Refusal and status are what CheckChange must return,
// and user, password and yes are what it is given.
struct Case {
  const char* what;
  ConsoleDevice device;
  ParameterChange change;
  std::wstring refusal;  // empty: accepted
  ExitStatus status = ExitStatus::kSuccess;
  // With these defaults the caller has a valid account and has not passed --yes, so a case states
  // only where it departs from them.
  std::wstring user = L"admin";
  std::wstring password = L"pw";
  bool yes = false;
};

// This gives LobbyDome's ONVIF row another type code, to show that the ONVIF port rule holds
// whatever the type.
ConsoleDevice OnvifTyped(const wchar_t* type) {
  ConsoleDevice device = LobbyDome();
  device.fields.typeCode = type;
  return device;
}

// Change starts from a default ParameterChange and lets the lambda set just the fields a case
// changes. Several lambdas set more than one field in a single statement with the comma operator.
ParameterChange Change(std::function<void(ParameterChange&)> set) {
  ParameterChange c;
  set(c);
  return c;
}

TEST(ChangeCheck, RefusesWhatTheWindowRefusesWithItsTextsAndStatus) {
  const Case cases[] = {
      {"type 300, new address", FrontDoor(), Change([](auto& c) { c.ip = Ip(L"192.168.1.80"); }), L""},
      {"account rule", FrontDoor(), Change([](auto& c) { c.ip = Ip(L"192.168.1.80"); }),
       L"Please enter the administrator account!", ExitStatus::kBadInput, L"Admin"},
      {"password length rule", FrontDoor(), Change([](auto& c) { c.ip = Ip(L"192.168.1.80"); }),
       L"Enter password no more than 31 character!", ExitStatus::kBadInput, L"admin", std::wstring(32, L'p')},
      {"31 characters pass", FrontDoor(), Change([](auto& c) { c.ip = Ip(L"192.168.1.80"); }), L"",
       ExitStatus::kSuccess, L"admin", std::wstring(31, L'p')},
      {"empty password, web-checked path", FrontDoor(), Change([](auto& c) { c.ip = Ip(L"192.168.1.80"); }),
       L"Password error!", ExitStatus::kRefusedCredentials, L"admin", L""},
      {"empty password, enciphered path", BackYard(), Change([](auto& c) { c.httpPort = 8090; }), L"Password error!",
       ExitStatus::kRefusedCredentials, L"admin", L""},
      {"empty password, ONVIF path", LobbyDome(), Change([](auto& c) { c.httpPort = 8080; }), L"Password error!",
       ExitStatus::kRefusedCredentials, L"admin", L""},
      {"address rule", FrontDoor(), Change([](auto& c) { c.ip = Ip(L"192.168.1.255"); }), L"Invalid IP address",
       ExitStatus::kBadInput},
      {"address rule, ONVIF", LobbyDome(), Change([](auto& c) { c.ip = Ip(L"192.168.1.0"); }), L"Invalid IP address",
       ExitStatus::kBadInput},
      {"equal ports", FrontDoor(), Change([](auto& c) { c.rtspPort = 80; }), L"The port is repeated!",
       ExitStatus::kBadInput},
      {"reserved port", FrontDoor(), Change([](auto& c) { c.httpPort = 9001; }), L"The port is repeated!",
       ExitStatus::kBadInput},
      {"RTSP range", FrontDoor(), Change([](auto& c) { c.rtspPort = 1024; }),
       L"the effective value of RTSP port is 554 or from 1025 to 65534", ExitStatus::kBadInput},
      {"HTTP range", FrontDoor(), Change([](auto& c) { c.httpPort = 65535; }),
       L"The effective value of HTTP port is 80 or from 1025 to 65534", ExitStatus::kBadInput},
      {"HTTP range on type 600", BackYard(), Change([](auto& c) { c.httpPort = 1000; }),
       L"The effective value of HTTP port is 80 or from 1025 to 65534", ExitStatus::kBadInput},
      {"mask", FrontDoor(), Change([](auto& c) { c.netmask = Ip(L"255.255.0.255"); }), L"Invalid Netmask address",
       ExitStatus::kBadInput},
      {"gateway in another segment", FrontDoor(), Change([](auto& c) { c.gateway = Ip(L"192.168.2.1"); }), kSegment,
       ExitStatus::kBadInput},
      {"... answered by --yes", FrontDoor(), Change([](auto& c) { c.gateway = Ip(L"192.168.2.1"); }), L"",
       ExitStatus::kSuccess, L"admin", L"pw", true},
      // Below 500 (and on ONVIF) the window compares the gateway with the
      // device's current address, not the new one.
      {"type 300 judges the segment by the current address", FrontDoor(),
       Change([](auto& c) { c.ip = Ip(L"10.0.0.64"), c.gateway = Ip(L"10.0.0.1"); }), kSegment, ExitStatus::kBadInput},
      {"type 600 judges it by the new address", BackYard(),
       Change([](auto& c) { c.dhcp = false, c.ip = Ip(L"10.0.0.70"), c.gateway = Ip(L"10.0.0.1"); }), L""},
      {"DHCP on: no address", BackYard(), Change([](auto& c) { c.ip = Ip(L"192.168.1.71"); }),
       L"DHCP is on: turn it off to change the address, mask, gateway or DNS", ExitStatus::kBadInput},
      {"RTSP follows HTTP for 500 to 699", BackYard(), Change([](auto& c) { c.rtspPort = 9000; }),
       L"The RTSP port of this device follows its HTTP port", ExitStatus::kBadInput},
      {"... so the same value passes", BackYard(), Change([](auto& c) { c.httpPort = 9000, c.rtspPort = 9000; }), L""},
      {"RTSP fixed from 700", LobbyDome(), Change([](auto& c) { c.rtspPort = 554; }),
       L"The RTSP port of this device cannot be changed", ExitStatus::kBadInput},
      {"an ONVIF device's one port, whatever its type", OnvifTyped(L"300"), Change([](auto& c) { c.rtspPort = 554; }),
       L"The RTSP port of this device cannot be changed", ExitStatus::kBadInput},
      {"no DNS over ONVIF", LobbyDome(), Change([](auto& c) { c.dns = Ip(L"8.8.8.8"); }),
       L"DNS cannot be changed over ONVIF", ExitStatus::kBadInput},
      {"Old: no ports", OldDvr(), Change([](auto& c) { c.httpPort = 8080; }),
       L"The Old protocol does not change the ports or DNS", ExitStatus::kBadInput},
      {"Old: no DNS", OldDvr(), Change([](auto& c) { c.dns = Ip(L"10.0.0.2"); }),
       L"The Old protocol does not change the ports or DNS", ExitStatus::kBadInput},
      {"Old: no account needed", OldDvr(), Change([](auto& c) { c.ip = Ip(L"10.0.0.9"); }), L"", ExitStatus::kSuccess,
       L"nobody", L""},
      {"Old: address rule", OldDvr(), Change([](auto& c) { c.ip = Ip(L"10.0.0.0"); }), L"Invalid IP address",
       ExitStatus::kBadInput},
      {"Old: gateway rule asks outside a.b.c", OldDvr(), Change([](auto& c) { c.ip = Ip(L"10.0.1.9"); }), kSegment,
       ExitStatus::kBadInput},
      {"Old: a mask with holes", OldDvr(), Change([](auto& c) { c.netmask = Ip(L"255.0.255.0"); }),
       L"Invalid Netmask address", ExitStatus::kBadInput},
  };
  // Each case is checked on all four parts of the verdict, so a case with the right text but the
  // wrong status still fails.
  for (const Case& c : cases) {
    const ChangeVerdict verdict = CheckChange(c.device, c.change, c.user, c.password, c.yes);
    EXPECT_EQ(verdict.refusal, c.refusal) << c.what;
    EXPECT_EQ(verdict.status, c.status) << c.what;
    // needsYes is set exactly when the refusal is the segment question. The accepted --yes case
    // has it false because nothing is left to ask.
    EXPECT_EQ(verdict.needsYes, c.refusal == kSegment) << c.what;
    // In this table an accepted change always changes something and a refused one lists no
    // changes. An accepted change that changes nothing is covered in a later test.
    EXPECT_EQ(verdict.Accepted(), !verdict.changes.empty()) << c.what;
  }
}

// Renders each SettingChange as "name old -> new". The wide texts are narrowed one character at a
// time, which keeps ASCII unchanged; an empty old text leaves two spaces before the arrow.
std::vector<std::string> Changes(const ChangeVerdict& verdict) {
  std::vector<std::string> out;
  for (const SettingChange& c : verdict.changes) {
    out.push_back(std::string(SettingName(c.setting)) + " " + std::string(c.oldText.begin(), c.oldText.end()) + " -> " +
                  std::string(c.newText.begin(), c.newText.end()));
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(ChangeCheck, RoutesTargetsAndChanges) {
  ChangeVerdict v = CheckChange(
      FrontDoor(), Change([](auto& c) { c.ip = Ip(L"192.168.1.80"), c.dns = Ip(L"8.8.8.8"); }), L"admin", L"pw", false);
  EXPECT_EQ(v.route, ModifyRoute::kUdp);
  EXPECT_EQ(Changes(v), (Lines{"ip 192.168.1.64 -> 192.168.1.80", "dns 192.168.1.1 -> 8.8.8.8"}));
  EXPECT_EQ(v.target.gateway, Ip(L"192.168.1.1"));
  EXPECT_EQ(v.target.rtspPort, 554);

  // 500 to 699: a new HTTP port takes the RTSP port with it, as the window's field does.
  v = CheckChange(BackYard(), Change([](auto& c) { c.httpPort = 8090; }), L"admin", L"pw", false);
  EXPECT_EQ(v.route, ModifyRoute::kUdpEx);
  EXPECT_EQ(Changes(v), (Lines{"http_port 8080 -> 8090", "rtsp_port 8080 -> 8090"}));

  // Turning DHCP off in the same change is what lets the new address through, and the list puts ip
  // before dhcp.
  v = CheckChange(BackYard(), Change([](auto& c) { c.dhcp = false, c.ip = Ip(L"192.168.1.71"); }), L"admin", L"pw",
                  false);
  EXPECT_EQ(Changes(v), (Lines{"ip 192.168.1.70 -> 192.168.1.71", "dhcp on -> off"}));

  // An ONVIF row shows its one port as HTTP and RTSP port.
  v = CheckChange(LobbyDome(), Change([](auto& c) { c.httpPort = 8080; }), L"admin", L"pw", false);
  EXPECT_EQ(v.route, ModifyRoute::kOnvif);
  EXPECT_EQ(Changes(v), (Lines{"http_port 80 -> 8080", "rtsp_port 80 -> 8080"}));

  // The Old request always carries the gateway and DHCP flag, which the Old
  // row does not show; the gateway is a.b.c.1 of the row's address.
  v = CheckChange(OldDvr(), Change([](auto& c) { c.ip = Ip(L"10.0.0.9"); }), L"", L"", false);
  EXPECT_EQ(v.route, ModifyRoute::kOldBroadcast);
  // The gateway and dhcp entries have an empty old text because the Old row has no such columns.
  EXPECT_EQ(Changes(v), (Lines{"ip 10.0.0.5 -> 10.0.0.9", "gateway  -> 10.0.0.1", "dhcp  -> off"}));

  // A 0.0.0.0 gateway becomes a.b.c.1 of the new address, without a question.
  v = CheckChange(OldDvr(), Change([](auto& c) { c.ip = Ip(L"10.0.1.9"), c.gateway = 0; }), L"", L"", false);
  EXPECT_TRUE(v.Accepted());
  EXPECT_EQ(Changes(v), (Lines{"ip 10.0.0.5 -> 10.0.1.9", "gateway  -> 10.0.1.1", "dhcp  -> off"}));
}

// A change is compared with the row before any rule runs. When every given value equals what the
// device holds, nothing is sent, so even the account "someone" with an empty password is accepted.
TEST(ChangeCheck, AChangeToWhatTheDeviceHoldsSendsNothingAndChecksNothing) {
  const ParameterChange same = Change([](auto& c) {
    c.ip = Ip(L"192.168.1.64"), c.netmask = Ip(L"255.255.255.0"), c.dhcp = false, c.httpPort = 80, c.rtspPort = 554;
  });
  const ChangeVerdict v = CheckChange(FrontDoor(), same, L"someone", L"", false);
  EXPECT_TRUE(v.Accepted());
  EXPECT_TRUE(v.changes.empty());
  // A DHCP device's own address is no change either.
  EXPECT_TRUE(
      CheckChange(BackYard(), Change([](auto& c) { c.ip = Ip(L"192.168.1.70"); }), L"admin", L"", false).Accepted());
  // OldDvr's HTTP port is already 80, so the Old refusal of port changes is never reached.
  EXPECT_TRUE(CheckChange(OldDvr(), Change([](auto& c) { c.httpPort = 80; }), L"", L"", false).changes.empty());
}

TEST(ChangeCheck, TheWindowsAddressRuleOnTheCurrentAddress) {
  ConsoleDevice broadcastAddressed = FrontDoor();
  broadcastAddressed.fields.ip = L"192.168.1.255";
  EXPECT_EQ(CheckChange(broadcastAddressed, Change([](auto& c) { c.ip = Ip(L"192.168.1.80"); }), L"admin", L"pw", false)
                .refusal,
            L"Invalid IP address");
}

// SettingsDifference returns an empty string when the row matches the target. Otherwise it reports
// the first differing setting as "name is row value, not target value"; ip comes before dns, as
// the last check here shows.
TEST(ChangeCheck, SettingsDifferenceComparesWhatTheRowShows) {
  NetworkSettings target{Ip(L"192.168.1.64"), Ip(L"255.255.255.0"), Ip(L"192.168.1.1"), Ip(L"192.168.1.1"), false, 80,
                         554};
  EXPECT_EQ(SettingsDifference(FrontDoor(), target), L"");
  ConsoleDevice padded = FrontDoor();
  padded.fields.httpPort = L"080";
  EXPECT_EQ(SettingsDifference(padded, target), L"") << "ports compare as numbers";
  target.dns = Ip(L"8.8.8.8");
  EXPECT_EQ(SettingsDifference(FrontDoor(), target), L"dns is 192.168.1.1, not 8.8.8.8");
  target.ip = Ip(L"192.168.1.65");
  EXPECT_EQ(SettingsDifference(FrontDoor(), target), L"ip is 192.168.1.64, not 192.168.1.65") << "first in order";

  // With DHCP on the addresses are the server's; the flag and ports still count.
  NetworkSettings dhcp = target;
  dhcp.dhcp = true;
  dhcp.httpPort = dhcp.rtspPort = 8080;
  EXPECT_EQ(SettingsDifference(BackYard(), dhcp), L"");
  EXPECT_EQ(SettingsDifference(FrontDoor(), dhcp), L"dhcp is off, not on");

  // The Old row shows no gateway, DNS or DHCP state.
  const NetworkSettings old{Ip(L"10.0.0.5"), Ip(L"255.0.0.0"), Ip(L"10.0.0.1"), Ip(L"1.1.1.1"), false, 80, 554};
  EXPECT_EQ(SettingsDifference(OldDvr(), old), L"");
  ConsoleDevice emptyMask = OldDvr();
  emptyMask.fields.netmask = L"";
  // An empty row field is named "empty" in the text.
  EXPECT_EQ(SettingsDifference(emptyMask, old), L"netmask is empty, not 255.0.0.0");
}

}  // namespace
}  // namespace tessaly::cli
