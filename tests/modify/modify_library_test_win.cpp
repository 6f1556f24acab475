// The modify paths that go through a device library: the login records the
// libraries receive (golden bytes from the record layout), the order of
// logins and logouts, the continuation when the login event arrives through
// the callback in the record, and a login that returns no handle.
#include "modify_fixture.h"
#include "tests/common/golden_bytes.h"

namespace modify_test {
namespace {

using test_bytes::Bytes;
using test_bytes::PutLe32;
using test_bytes::PutText;

// Copies every byte of the record, padding included, so a comparison with golden bytes checks the
// whole layout and not only the named fields.
template <typename Record>
Bytes BytesOf(const Record& record) {
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&record);
  return Bytes(raw, raw + sizeof record);
}

// The login record by its offsets: address 0, port 128, kind 132, user 136,
// password 168, option bytes 204/206/207/208, user data 216, callback 220.
Bytes ExpectedLoginRecord(bool sdk, std::uint8_t loginFlag, const void* userData, DeviceEventProc callback) {
  // Every byte not set below stays zero, so a field the code fills beyond these, such as option
  // bytes 204 or 208, shows up as a mismatch.
  Bytes bytes(224, 0);
  PutText(bytes, 0, "192.168.1.20");
  PutLe32(bytes, 128, 8080);
  // The kind word is 1 for the SDK record and 0 for the ONVIF one; option byte 206 follows the
  // same choice.
  PutLe32(bytes, 132, sdk ? 1 : 0);
  PutText(bytes, 136, "admin");
  PutText(bytes, 168, "secret");
  bytes[206] = sdk ? 1 : 0;
  bytes[207] = loginFlag;
  // The record holds user data and callback in four bytes each, so the expectation keeps the low
  // 32 bits of each pointer.
  PutLe32(bytes, 216, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(userData)));
  PutLe32(bytes, 220, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(callback)));
  return bytes;
}

class ModifyLibraryTest : public ModifyTest {
 protected:
  // Type 950 sends the press down the ONVIF path; address .20 and port 8080 are what the golden
  // record expects. The new address is set after SelectDevice, which fills the fields itself, and
  // is then pushed into the controls.
  void SelectOnvifDevice() {
    Device device;
    device.type = L"950";
    device.address = Ip(192, 168, 1, 20);
    device.httpPort = L"8080";
    SelectDevice(device);
    dialog.m_dwIp = Ip(192, 168, 1, 30);
    PushFields();
  }
  // A row of type 300 (the UDP path) whose click kept type 600, so the
  // password is proved by a device SDK login.
  void SelectSdkDevice() {
    Device device;
    device.address = Ip(192, 168, 1, 20);
    device.httpPort = L"8080";
    SelectDevice(device);
    // Set after the click and not pushed, so the list row stays type 300 while the member says
    // 600.
    dialog.m_strDevType = L"600";
  }
};

TEST_F(ModifyLibraryTest, OnvifPathLogsInWithTheOnvifRecordAndWaitsForTheEvent) {
  CreateWindowInMode(L"1");
  Libraries().onvifHandle = 41;
  SelectOnvifDevice();
  PressModifyIp();
  ASSERT_EQ(Libraries().onvifLogins.size(), 1u);
  EXPECT_EQ(BytesOf(Libraries().onvifLogins[0]),
            ExpectedLoginRecord(false, 0, &dialog.m_sdkContext, &COrvikDlg::OnvifEventCallback));
  EXPECT_EQ(dialog.m_sdkContext.ownerWindow, dialog.m_hWnd);
  EXPECT_EQ(dialog.m_nSdkOperation, kSdkOperationOnvifModify);
  EXPECT_EQ(dialog.m_networkChange.m_hOnvifLogin, 41);
  EXPECT_TRUE(boxes.boxes.empty()) << "nothing shows until the library reports";

  // A refused login ends the modify with a failure box and never sets parameters.
  DeliverEvent(Libraries().onvifLogins[0], DeviceEvent::LoginRefused);
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Modify Failed"});
  EXPECT_TRUE(Libraries().netParams.empty());
}

TEST_F(ModifyLibraryTest, AcceptedOnvifLoginSetsTheParametersLogsOutAndReportsSuccess) {
  CreateWindowInMode(L"1");
  Libraries().onvifHandle = 41;
  SelectOnvifDevice();
  PressModifyIp();
  ASSERT_EQ(Libraries().onvifLogins.size(), 1u);
  DeliverEvent(Libraries().onvifLogins[0], DeviceEvent::LoginAccepted);

  ASSERT_EQ(Libraries().netParams.size(), 1u);
  // The parameter record expected in full: MAC at 8, mask at 24, the gateway SelectDevice put in
  // the same segment at 40, the new address at 120 and the HTTP port at 1144.
  Bytes expected(1192, 0);
  PutText(expected, 8, "00:12:34:AB:CD:E");  // 16 bytes of the 17-character MAC, no zero
  PutText(expected, 24, "255.255.255.0");
  PutText(expected, 40, "192.168.1.1");
  PutText(expected, 120, "192.168.1.30");
  PutLe32(expected, 1144, 8080);
  EXPECT_EQ(BytesOf(Libraries().netParams[0]), expected);
  // Parameters go through the login's handle 41, the same handle is logged out, and the stored
  // handle is cleared.
  EXPECT_EQ(Libraries().calls,
            (std::vector<std::string>{"onvifLogin", "onvifSetNetParam 41", "onvifLogout 41"}));
  EXPECT_EQ(dialog.m_networkChange.m_hOnvifLogin, 0);
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Modify Success"});
}

TEST_F(ModifyLibraryTest, ParametersTheDeviceRefusedAreReportedAsAFailure) {
  CreateWindowInMode(L"1");
  Libraries().onvifHandle = 41;
  // 0 from the set call means the device refused; the session is still logged out.
  Libraries().setNetParamResult = 0;
  SelectOnvifDevice();
  PressModifyIp();
  ASSERT_EQ(Libraries().onvifLogins.size(), 1u);
  DeliverEvent(Libraries().onvifLogins[0], DeviceEvent::LoginAccepted);
  EXPECT_EQ(Libraries().calls,
            (std::vector<std::string>{"onvifLogin", "onvifSetNetParam 41", "onvifLogout 41"}));
  EXPECT_EQ(dialog.m_networkChange.m_hOnvifLogin, 0);
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Modify Failed"});
}

TEST_F(ModifyLibraryTest, OnvifParametersCarryTheAddressesAlsoWithDhcpOn) {
  CreateWindowInMode(L"1");
  Libraries().onvifHandle = 41;
  SelectOnvifDevice();
  // DHCP on and the address control disabled, yet the ONVIF record still carries the typed address
  // alongside byDhcp 1.
  dialog.m_bDhcp = 1;
  PushFields();
  dialog.EnableDlgItem(IDC_IP, false);
  PressModifyIp();
  ASSERT_EQ(Libraries().onvifLogins.size(), 1u);
  DeliverEvent(Libraries().onvifLogins[0], DeviceEvent::LoginAccepted);
  ASSERT_EQ(Libraries().netParams.size(), 1u);
  EXPECT_STREQ(Libraries().netParams[0].szIp, "192.168.1.30");
  EXPECT_EQ(Libraries().netParams[0].byDhcp, 1);
}

TEST_F(ModifyLibraryTest, OnvifLoginWithoutAHandleIsReportedAtOnce) {
  CreateWindowInMode(L"1");
  Libraries().onvifHandle = 0;  // no login started: no event will ever come
  SelectOnvifDevice();
  PressModifyIp();
  // The login was tried once; with no handle the failure is shown at once and nothing is stored.
  EXPECT_EQ(Libraries().onvifLogins.size(), 1u);
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Modify Failed"});
  EXPECT_EQ(dialog.m_networkChange.m_hOnvifLogin, 0);
}

// The first press leaves session 41 open, since no event arrives; the second press logs it out
// before its own login and keeps handle 42.
TEST_F(ModifyLibraryTest, NewOnvifLoginEndsTheSessionLeftOpen) {
  CreateWindowInMode(L"1");
  SelectOnvifDevice();
  Libraries().onvifHandle = 41;
  PressModifyIp();
  Libraries().onvifHandle = 42;
  PressModifyIp();
  EXPECT_EQ(Libraries().calls, (std::vector<std::string>{"onvifLogin", "onvifLogout 41", "onvifLogin"}));
  EXPECT_EQ(dialog.m_networkChange.m_hOnvifLogin, 42);
}

TEST_F(ModifyLibraryTest, AcceptedEventWithoutASessionAppliesNothing) {
  CreateWindowInMode(L"1");
  SelectOnvifDevice();
  // The operation is set by hand and the accepted message is sent with no session stored, so no
  // library is called and the modify fails.
  dialog.m_nSdkOperation = kSdkOperationOnvifModify;
  dialog.SendMessage(WM_SDK_LOGIN_OK);
  EXPECT_TRUE(Libraries().calls.empty());
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Modify Failed"});
}

// The row's type 300 would pick the UDP path, but the kept type 600 makes the password be proved
// by an SDK login first, with kind 1 in the record.
TEST_F(ModifyLibraryTest, SdkLoginProvesThePasswordWhenTheClickKeptAType500OrMore) {
  CreateWindowInMode(L"1");
  Libraries().sdkHandle = 9;
  SelectSdkDevice();
  PressModifyIp();
  ASSERT_EQ(Libraries().sdkLogins.size(), 1u);
  EXPECT_EQ(BytesOf(Libraries().sdkLogins[0]),
            ExpectedLoginRecord(true, 0, &dialog.m_sdkContext, &COrvikDlg::SdkEventCallback));
  EXPECT_EQ(dialog.m_sdkContext.ownerWindow, dialog.m_hWnd);
  EXPECT_EQ(dialog.m_nSdkOperation, kSdkOperationModify);
  EXPECT_EQ(dialog.m_hSdkLogin, 9);
  EXPECT_TRUE(boxes.boxes.empty());
  // No socket list entries means no web query and no broadcast have started while the login is
  // pending.
  EXPECT_TRUE(dialog.m_sockList->Entries().empty()) << "no web check, no broadcast before the event";

  DeliverEvent(Libraries().sdkLogins[0], DeviceEvent::LoginRefused);
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Password error!"});
}

TEST_F(ModifyLibraryTest, SdkLoginFlagAndTheSessionLeftOpen) {
  CreateWindowInMode(L"1");
  SelectSdkDevice();
  Libraries().sdkHandle = 9;
  PressModifyIp();
  // The flag reaches byte 207 of the next login record only; the first record, made before it was
  // set, kept 0.
  dialog.m_nSdkLoginFlag = 1;  // as the upgrade sets it for the family that needs it
  Libraries().sdkHandle = 10;
  PressModifyIp();
  EXPECT_EQ(Libraries().calls, (std::vector<std::string>{"sdkLogin", "sdkLogout 9", "sdkLogin"}));
  ASSERT_EQ(Libraries().sdkLogins.size(), 2u);
  EXPECT_EQ(Libraries().sdkLogins[0].byLoginFlag, 0);
  EXPECT_EQ(BytesOf(Libraries().sdkLogins[1]),
            ExpectedLoginRecord(true, 1, &dialog.m_sdkContext, &COrvikDlg::SdkEventCallback));
  EXPECT_EQ(dialog.m_hSdkLogin, 10);
}

TEST_F(ModifyLibraryTest, SdkLoginWithoutAHandleIsReportedAtOnce) {
  CreateWindowInMode(L"1");
  Libraries().sdkHandle = 0;
  SelectSdkDevice();
  PressModifyIp();
  EXPECT_EQ(Libraries().sdkLogins.size(), 1u);
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Password error!"});
  // SdkLogin returns 0 when the library gives no handle and 1 when it gives one, here 3.
  EXPECT_EQ(dialog.SdkLogin(L"admin", L"secret"), 0);
  Libraries().sdkHandle = 3;
  EXPECT_EQ(dialog.SdkLogin(L"admin", L"secret"), 1);
}

TEST_F(ModifyLibraryTest, LongTextsAreCutToTheirFieldsWithTheirZero) {
  CreateWindowInMode(L"1");
  SelectSdkDevice();
  Libraries().sdkHandle = 9;
  // A 200-character address and 40-character account texts are cut to 127 and 31 characters,
  // leaving each field room for its terminating zero.
  dialog.m_strDevIp = std::wstring(200, L'a');
  dialog.SdkLogin(std::wstring(40, L'u'), std::wstring(40, L'p'));
  ASSERT_EQ(Libraries().sdkLogins.size(), 1u);
  const DeviceLoginRecord& record = Libraries().sdkLogins[0];
  EXPECT_EQ(std::string(record.szAddress), std::string(127, 'a'));
  EXPECT_EQ(std::string(record.szUserName), std::string(31, 'u'));
  EXPECT_EQ(std::string(record.szPassword), std::string(31, 'p'));
}

}  // namespace
}  // namespace modify_test
