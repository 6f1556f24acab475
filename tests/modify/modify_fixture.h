// A New- or Old-mode main window built modeless for the modify tests: message
// boxes go to a recorder that answers them, the device-library calls go to
// fakes that keep the records, and modify datagrams go to loopback.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/orvik_dlg_win.h"
#include "app/search_mode_win.h"
#include "discovery/device_rows.h"
#include "res/resource.h"
#include "tests/common/message_box_recorder_win.h"
#include "tests/common/message_pump_win.h"
#include "tests/http_client/loopback_server_win.h"

namespace modify_test {

constexpr DWORD Ip(int a, int b, int c, int d) {
  return (static_cast<DWORD>(a) << 24) | (static_cast<DWORD>(b) << 16) | (static_cast<DWORD>(c) << 8) |
         static_cast<DWORD>(d);
}

// Which New-mode path OnModifyIp took; with `countOnly` the path itself does
// not run.
class ModifyDlg : public COrvikDlg {
 public:
  bool countOnly = false;
  int udpPaths = 0, udpExPaths = 0, onvifPaths = 0;
  void ModifyOverUdp() override {
    ++udpPaths;
    if (!countOnly) COrvikDlg::ModifyOverUdp();
  }
  void ModifyOverUdpEx() override {
    ++udpExPaths;
    if (!countOnly) COrvikDlg::ModifyOverUdpEx();
  }
  void ModifyOverOnvif() override {
    ++onvifPaths;
    if (!countOnly) COrvikDlg::ModifyOverOnvif();
  }
  // Enter would start a search.
  void OnOK() override {}
};

// What the fake device libraries were given, and the handles they return.
struct LibraryLog {
  std::vector<std::string> calls;  // "sdkLogin", "sdkLogout 9", ... in order
  std::vector<DeviceLoginRecord> sdkLogins;
  std::vector<DeviceLoginRecord> onvifLogins;
  std::vector<OnvifDeviceInfo> netParams;
  DevLibHandle sdkHandle = 0;
  DevLibHandle onvifHandle = 0;
  std::int32_t setNetParamResult = 1;  // what TM_NET_SetNetParam returns
};
LibraryLog& Libraries();
DeviceLibraryCalls FakeLibraryCalls();

// One device as a row of the New-mode list and as the detail fields a click
// on it leaves behind.
struct Device {
  std::wstring model = L"IPCAMERA";
  DWORD address = Ip(127, 0, 0, 1);
  std::wstring httpPort = L"80";
  std::wstring rtspPort = L"554";
  std::wstring mobilePort = L"8000";
  std::wstring mac = L"00:12:34:AB:CD:EF";
  std::wstring type = L"300";
};

// The address of the test network's one interface, which the host name
// resolves to (tools/wine-in-netns --lan sets TESSALY_LAN_ADDRESS); 0 when
// the test runs anywhere else.
std::uint32_t LanAddress();

class ModifyTest : public ::testing::Test {
 protected:
  // Fails the test unless it runs on the test network, where every
  // broadcast leaves from a socket bound to LanAddress().
  void SetUp() override;
  void TearDown() override;
  // Creates the window with "0" (Old) or "1" (New) stored as search mode.
  void CreateWindowInMode(const wchar_t* storedType);
  // Adds the device as a row, selects it and fills the fields as a row click
  // does, with new address, mask and gateway in one segment and the account
  // "admin" / `password`.
  void SelectDevice(const Device& device, const std::wstring& password = L"secret");
  // Pushes the members into the controls, as the user's typing would leave them.
  void PushFields() { dialog.UpdateData(false); }
  // Old mode: the device at 10.1.2.9 is to move to 10.1.2.3/24 with
  // `gateway`; the fields are pushed.
  void FillOldModeMove(DWORD gateway) {
    dialog.m_dwOrigIp = Ip(10, 1, 2, 9);
    dialog.m_dwIp = Ip(10, 1, 2, 3);
    dialog.m_dwNetmask = Ip(255, 255, 255, 0);
    dialog.m_dwGateway = gateway;
    PushFields();
  }
  void PressModifyIp() { dialog.OnModifyIp(); }
  DWORD IpField() const { return dialog.m_ipAddress.GetAddress(); }

  // True when no datagram reached the capture within a short while.
  bool NothingCaptured();

  // Every modify datagram goes to this socket of the test's on the test
  // network's address unless a test aims it elsewhere, so that "nothing was
  // sent" is seen, not assumed. (Under Wine a broadcast socket bound to an
  // interface's address sends on that interface only, so loopback would not
  // see its datagrams.)
  loopback::UdpResponder capture{[](loopback::UdpResponder&, const loopback::Datagram&) {}, LanAddress()};
  ModifyDlg dialog;
  MessageBoxRecorder boxes;
};

// What a library does with a login record: calls its callback with its user
// data (here on this thread), then the window handles the posted message.
void DeliverEvent(const DeviceLoginRecord& record, DeviceEvent event);

}  // namespace modify_test
