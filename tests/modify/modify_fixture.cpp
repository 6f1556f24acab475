// The modify test window, its message-box recorder and the fake libraries.
#include "modify_fixture.h"

namespace modify_test {

namespace {

DevLibHandle __stdcall FakeSdkLogin(const DeviceLoginRecord* record) {
  Libraries().calls.push_back("sdkLogin");
  Libraries().sdkLogins.push_back(*record);
  return Libraries().sdkHandle;
}
std::int32_t __stdcall FakeSdkLogout(DevLibHandle login) {
  Libraries().calls.push_back("sdkLogout " + std::to_string(login));
  return 1;
}
DevLibHandle __stdcall FakeOnvifLogin(const DeviceLoginRecord* record) {
  Libraries().calls.push_back("onvifLogin");
  Libraries().onvifLogins.push_back(*record);
  return Libraries().onvifHandle;
}
std::int32_t __stdcall FakeSetNetParam(DevLibHandle login, const OnvifDeviceInfo* params) {
  Libraries().calls.push_back("onvifSetNetParam " + std::to_string(login));
  Libraries().netParams.push_back(*params);
  return Libraries().setNetParamResult;
}
std::int32_t __stdcall FakeOnvifLogout(DevLibHandle login) {
  Libraries().calls.push_back("onvifLogout " + std::to_string(login));
  return 1;
}

}  // namespace

LibraryLog& Libraries() {
  static LibraryLog log;
  return log;
}

DeviceLibraryCalls FakeLibraryCalls() {
  DeviceLibraryCalls calls;
  calls.sdkLogin = &FakeSdkLogin;
  calls.sdkLogout = &FakeSdkLogout;
  calls.onvifLogin = &FakeOnvifLogin;
  calls.onvifSetNetParam = &FakeSetNetParam;
  calls.onvifLogout = &FakeOnvifLogout;
  return calls;
}

void DeliverEvent(const DeviceLoginRecord& record, DeviceEvent event) {
  record.pfnEvent(0, static_cast<std::int32_t>(event), nullptr, record.pUserData);
  PumpPending();
}

std::uint32_t LanAddress() {
  char text[32] = {};
  if (::GetEnvironmentVariableA("TESSALY_LAN_ADDRESS", text, sizeof text) == 0) return 0;
  const unsigned long address = ::inet_addr(text);
  return address == INADDR_NONE ? 0 : ::ntohl(address);
}

void ModifyTest::SetUp() {
  ASSERT_NE(LanAddress(), 0u) << "run through tools/wine-in-netns --lan (ctest does)";
  Libraries() = LibraryLog{};
  dialog.m_networkChange.m_libraryCalls = FakeLibraryCalls();
  // Nothing a test sends may leave this computer: datagrams go to the
  // capture on the test network's own address unless the test says otherwise.
  dialog.m_networkChange.m_modifyTransport.address = LanAddress();
  dialog.m_networkChange.m_modifyTransport.port = capture.port();
  dialog.m_networkChange.m_modifyTransport.replyWaitMs = 200;
}

bool ModifyTest::NothingCaptured() {
  // A send to loopback is queued at the capture before sendto returns; the
  // wait only covers the capture thread's next look.
  ::Sleep(300);
  return capture.Received().empty();
}

void ModifyTest::TearDown() {
  if (dialog.m_hWnd != nullptr) {
    // The window logs out of whatever fake session is left; no fake handle
    // may reach the real libraries.
    dialog.m_hSdkLogin = dialog.m_networkChange.m_hOnvifLogin = 0;
    ::DestroyWindow(dialog.m_hWnd);
  }
  ::DeleteFileW(AccountIniPath().c_str());
}

void ModifyTest::CreateWindowInMode(const wchar_t* storedType) {
  ::WritePrivateProfileStringW(L"SEARCHTYPE", L"TYPE", storedType, AccountIniPath().c_str());
  ASSERT_TRUE(dialog.Create(IDD_MAIN, nullptr));
}

void ModifyTest::SelectDevice(const Device& device, const std::wstring& password) {
  std::vector<std::wstring> row(tessaly::kNewColumnCount);
  row[tessaly::kNewModel] = device.model;
  row[tessaly::kNewIp] = L"(as selected)";
  row[tessaly::kNewHttpPort] = device.httpPort;
  row[tessaly::kNewMac] = device.mac;
  row[tessaly::kNewType] = device.type;
  dialog.m_nSelectedRow = dialog.m_listDevices.AddRow(row);
  dialog.m_dwOrigIp = dialog.m_dwIp = device.address;
  dialog.m_dwNetmask = Ip(255, 255, 255, 0);
  dialog.m_dwGateway = (device.address & 0xFFFFFF00u) | 1;
  dialog.m_dwDns = Ip(8, 8, 8, 8);
  dialog.m_strDevPort = device.httpPort;
  dialog.m_strDevModel = device.model;
  dialog.m_strDevType = device.type;
  dialog.m_strDevMac = device.mac;
  dialog.m_strHttpPort = device.httpPort;
  dialog.m_strRtspPort = device.rtspPort;
  dialog.m_strMobilePort = device.mobilePort;
  dialog.m_strUserName = L"admin";
  dialog.m_strPassword = password;
  PushFields();
}

}  // namespace modify_test
