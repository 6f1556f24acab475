// The Modify IP button up to the point where something would be sent: the
// path chosen by the type code, and every check that stops a path with its
// one message and its field reset. A modify that stops leaves both socket
// lists empty, and nothing reaches the capture that every send would reach.
#include "modify_fixture.h"

namespace modify_test {
namespace {

// The text of each check's single message box. Tests compare boxes.Texts() with these, so they
// must match what the dialog shows character for character.
const wchar_t kAccountMessage[] = L"Please enter the administrator account!";
const wchar_t kPasswordLengthMessage[] = L"Enter password no more than 31 character!";
const wchar_t kPasswordError[] = L"Password error!";
const wchar_t kInvalidIp[] = L"Invalid IP address";
const wchar_t kInvalidNetmask[] = L"Invalid Netmask address";
const wchar_t kPortRepeated[] = L"The port is repeated!";
const wchar_t kHttpRange[] = L"The effective value of HTTP port is 80 or from 1025 to 65534";
const wchar_t kSegmentQuestion[] =
    L"IP address and gate way are not in the same network segment! are you sure modify?";

class ModifyChecksTest : public ModifyTest {
 protected:
  // Holds after every stop: both socket lists empty, no fake library call logged, and nothing at
  // the capture. NothingCaptured sleeps 300 ms before it looks.
  void ExpectNothingSent() {
    EXPECT_TRUE(dialog.m_sockList->Entries().empty());
    EXPECT_TRUE(dialog.m_sockListEx->Entries().empty());
    EXPECT_TRUE(Libraries().calls.empty());
    EXPECT_TRUE(NothingCaptured());
  }
};

// What the other tests rely on: the host name gives the test network's one
// address, and a modify that sends is seen by the capture.
TEST_F(ModifyChecksTest, CaptureSeesTheBroadcastOfTheTestNetworksInterface) {
  InterfaceSockets sockets;
  CreateWindowInMode(L"0");
  sockets.RefreshSockets();
  // The test network has exactly one interface, and its address is the one LanAddress reads from
  // the environment.
  ASSERT_EQ(sockets.Entries().size(), 1u);
  EXPECT_EQ(sockets.Entries().front().address, LanAddress());

  FillOldModeMove(Ip(10, 1, 2, 1));
  PressModifyIp();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Modify Success"});
  EXPECT_FALSE(NothingCaptured());
  ASSERT_EQ(capture.Received().size(), 1u);
  EXPECT_EQ(capture.Received()[0].sender, LanAddress());
  EXPECT_EQ(capture.Received()[0].bytes.size(), 263u);
}

TEST_F(ModifyChecksTest, AccountRulesEmptyTheirFieldAndStop) {
  CreateWindowInMode(L"1");
  // With countOnly set, a modify that passes the checks is tallied in the path counters read
  // below.
  dialog.countOnly = true;
  // Only exactly "admin" passes. "Admin", "admin " and "" empty the user name and keep the
  // password; a 32-character password empties the password and keeps the user name.
  const struct {
    std::wstring userName;
    std::wstring password;
    std::wstring message;
    std::wstring userAfter;
    std::wstring passwordAfter;
  } cases[] = {
      {L"Admin", L"secret", kAccountMessage, L"", L"secret"},
      {L"admin ", L"secret", kAccountMessage, L"", L"secret"},
      {L"", L"secret", kAccountMessage, L"", L"secret"},
      {L"admin", std::wstring(32, L'p'), kPasswordLengthMessage, L"admin", L""},
  };
  for (const auto& c : cases) {
    // Cleared per case so each press is judged by its own box alone.
    boxes.boxes.clear();
    SelectDevice(Device{}, c.password);
    dialog.m_strUserName = c.userName;
    // Needed again because SelectDevice pushed its default user name "admin" to the controls.
    PushFields();
    PressModifyIp();
    ASSERT_EQ(boxes.Texts(), std::vector<std::wstring>{c.message}) << c.userName;
    EXPECT_EQ(boxes.boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(dialog.GetDlgItemText(IDC_USERNAME), c.userAfter) << c.userName;
    EXPECT_EQ(dialog.m_strUserName, c.userAfter) << c.userName;
    EXPECT_EQ(dialog.GetDlgItemText(IDC_PASSWORD), c.passwordAfter) << c.userName;
    EXPECT_EQ(dialog.m_strPassword, c.passwordAfter) << c.userName;
    // Focus moves to the user name field only for the account message; the length case does not
    // check focus.
    if (c.message == kAccountMessage) {
      EXPECT_EQ(::GetFocus(), dialog.GetDlgItem(IDC_USERNAME));
    }
  }
  // No case reached a path, so all three counters stay 0.
  EXPECT_EQ(dialog.udpPaths + dialog.udpExPaths + dialog.onvifPaths, 0);
  ExpectNothingSent();
}

TEST_F(ModifyChecksTest, ThirtyOneCharacterPasswordPassesTheLengthRule) {
  CreateWindowInMode(L"1");
  dialog.countOnly = true;
  // 31 characters is the longest password that passes: no box appears and the UDP path is counted
  // once.
  SelectDevice(Device{}, std::wstring(31, L'p'));
  PressModifyIp();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(dialog.udpPaths, 1);
}

TEST_F(ModifyChecksTest, TypeCodeOfTheSelectedRowChoosesThePath) {
  CreateWindowInMode(L"1");
  dialog.countOnly = true;
  const struct {
    std::wstring rowType;
    int udp, udpEx, onvif;
  } cases[] = {
      {L"", 1, 0, 0},     {L"0", 1, 0, 0},     {L"300", 1, 0, 0},  {L"499", 1, 0, 0},
      {L"500", 0, 1, 0},  {L"550", 0, 1, 0},   {L"899", 0, 1, 0},  {L" 650x", 0, 1, 0},
      {L"900", 0, 0, 1},  {L"950", 0, 0, 1},   {L"1200", 0, 0, 1}, {L"-5", 1, 0, 0},
  };
  for (const auto& c : cases) {
    dialog.m_listDevices.DeleteAllRows();
    // Fresh list and zeroed counters, so one press shows as exactly one count.
    dialog.udpPaths = dialog.udpExPaths = dialog.onvifPaths = 0;
    Device device;
    device.type = c.rowType;
    SelectDevice(device);
    // The row decides, not the type kept at the row click.
    dialog.m_strDevType = L"300";
    PressModifyIp();
    EXPECT_EQ(dialog.udpPaths, c.udp) << c.rowType;
    EXPECT_EQ(dialog.udpExPaths, c.udpEx) << c.rowType;
    EXPECT_EQ(dialog.onvifPaths, c.onvif) << c.rowType;
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ModifyChecksTest, NoRowReadsAsTypeZero) {
  CreateWindowInMode(L"1");
  dialog.countOnly = true;
  // No row was added, so rows 0, 3 and -1 all miss. Each reads as type zero and takes the UDP
  // path, giving a count of 3.
  for (int selected : {0, 3, -1}) {
    dialog.m_nSelectedRow = selected;
    PressModifyIp();
  }
  EXPECT_EQ(dialog.udpPaths, 3);
}

TEST_F(ModifyChecksTest, RightAfterStartTheEmptySelectionIsAnInvalidAddress) {
  CreateWindowInMode(L"1");
  // Without SelectDevice the address fields keep the window's starting values, and the first check
  // rejects them as an invalid IP.
  PressModifyIp();
  EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{kInvalidIp});
  ExpectNothingSent();
}

TEST_F(ModifyChecksTest, CurrentAddressTextFollowsTheOriginalAddressField) {
  CreateWindowInMode(L"1");
  dialog.countOnly = true;
  SelectDevice(Device{});
  dialog.m_strDevIp = L"10.9.9.9";
  dialog.m_dwOrigIp = Ip(192, 168, 1, 20);
  PushFields();
  PressModifyIp();
  EXPECT_EQ(dialog.m_strDevIp, L"192.168.1.20");
}

// One failing check of a path: how the fields are set up, the one message,
// and where the IP field ends (the device's current address when the path
// resets it, the typed address when it does not).
struct PathFailure {
  // Labels the failure in assertion output.
  const char* name;
  // Spoils one value after the valid setup and before the fields are pushed to the controls.
  std::function<void(ModifyDlg&)> arrange;
  std::wstring message;
  bool ipFieldReset;
};

class PathFailureTest : public ModifyChecksTest {
 protected:
  // Each failure starts from a fresh row of the given type with current address .20 and typed
  // address .30, then spoils one value and presses. Nothing-sent is checked only once after the
  // loop, so any stray send fails the whole list.
  void RunFailures(const std::wstring& rowType, const std::vector<PathFailure>& failures) {
    for (const PathFailure& f : failures) {
      dialog.m_listDevices.DeleteAllRows();
      boxes.boxes.clear();
      Device device;
      device.type = rowType;
      device.address = Ip(192, 168, 1, 20);
      SelectDevice(device);
      dialog.m_dwIp = Ip(192, 168, 1, 30);
      f.arrange(dialog);
      PushFields();
      // Taken after arrange and PushFields, so it is the value the press read.
      const DWORD typedIp = dialog.m_dwIp;
      PressModifyIp();
      ASSERT_EQ(boxes.Texts(), std::vector<std::wstring>{f.message}) << f.name;
      EXPECT_EQ(IpField(), f.ipFieldReset ? dialog.m_dwOrigIp : typedIp) << f.name;
      EXPECT_EQ(dialog.m_dwIp, typedIp) << f.name << ": the member keeps the rejected value";
    }
    ExpectNothingSent();
  }
};

// A current address ending in .255 stops the modify without resetting the IP field.
const PathFailure kOriginalAddressEndsIn255{
    "current address .255", [](ModifyDlg& d) { d.m_dwOrigIp = Ip(192, 168, 1, 255); }, kInvalidIp, false};
const PathFailure kEmptyPassword{"empty password", [](ModifyDlg& d) { d.m_strPassword.clear(); }, kPasswordError,
                                 false};
const PathFailure kHttpOutOfRange{"HTTP 65535", [](ModifyDlg& d) { d.m_strHttpPort = L"65535"; }, kHttpRange, false};
const PathFailure kNewAddressEndsIn0{"new address .0", [](ModifyDlg& d) { d.m_dwIp = Ip(192, 168, 1, 0); },
                                     kInvalidIp, true};
const PathFailure kBadNetmask{"mask 255.0.255.0", [](ModifyDlg& d) { d.m_dwNetmask = Ip(255, 0, 255, 0); },
                              kInvalidNetmask, false};
const PathFailure kSegmentCancelled{"gateway elsewhere, Cancel",
                                    [](ModifyDlg& d) { d.m_dwGateway = Ip(10, 0, 0, 1); }, kSegmentQuestion, false};

TEST_F(PathFailureTest, OverUdpExStopsAtEachCheck) {
  CreateWindowInMode(L"1");
  // The UDP-Ex path (type 600) meets every check in turn. Only the new .0 address resets the IP
  // field.
  RunFailures(L"600", {kOriginalAddressEndsIn255, kEmptyPassword, kHttpOutOfRange, kNewAddressEndsIn0, kBadNetmask,
                       kSegmentCancelled});
}

TEST_F(PathFailureTest, OverUdpExAllowsEqualPortsOfNonDvrDevicesFromType500) {
  CreateWindowInMode(L"1");
  // Type 600 is at least 500, so equal RTSP and HTTP ports pass and the run goes on to the segment
  // question instead of kPortRepeated.
  RunFailures(L"600", {{"equal ports pass, then the segment question",
                        [](ModifyDlg& d) {
                          d.m_strRtspPort = d.m_strHttpPort = L"8080";
                          d.m_dwGateway = Ip(10, 0, 0, 1);
                        },
                        kSegmentQuestion, false}});
}

TEST_F(PathFailureTest, OverOnvifStopsAtEachCheckWithoutResettingTheIpField) {
  CreateWindowInMode(L"1");
  // Over ONVIF (type 950) a new .255 address fails but leaves the typed address in the IP field,
  // unlike the .0 failure over UDP-Ex.
  RunFailures(L"950", {{"new address .255", [](ModifyDlg& d) { d.m_dwIp = Ip(192, 168, 1, 255); }, kInvalidIp, false},
                       kEmptyPassword, kHttpOutOfRange});
}

TEST_F(PathFailureTest, OverUdpStopsOnTheCurrentAddressAndOnAnEmptyPassword) {
  CreateWindowInMode(L"1");
  // The empty password never reaches the device: the web check resets the
  // IP field to the device's current address and no login is started.
  RunFailures(L"300", {kOriginalAddressEndsIn255, {"empty password", [](ModifyDlg& d) { d.m_strPassword.clear(); },
                                                   kPasswordError, true}});
}

TEST_F(ModifyChecksTest, SegmentQuestionIsAnOkCancelBoxWithAnExclamationIcon) {
  CreateWindowInMode(L"1");
  Device device;
  device.type = L"600";
  SelectDevice(device);
  dialog.m_dwGateway = Ip(10, 0, 0, 1);
  PushFields();
  PressModifyIp();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // The only box whose type is not plain MB_OK among these checks: OK and Cancel with an
  // exclamation icon.
  EXPECT_EQ(boxes.boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
}

TEST_F(ModifyChecksTest, OldModeChecksOnlyTheNewAddressAndTheGateway) {
  CreateWindowInMode(L"0");
  const struct {
    const char* name;
    DWORD ip;
    DWORD gateway;
    std::vector<std::wstring> boxes;
  } cases[] = {
      {"new address .255", Ip(10, 1, 2, 255), Ip(10, 1, 2, 1), {kInvalidIp}},
      {"new address .0", Ip(10, 1, 2, 0), 0, {kInvalidIp}},
      // Three octets decide, whatever the mask.
      {"gateway in another /24, Cancel", Ip(10, 1, 2, 3), Ip(10, 1, 3, 1), {kSegmentQuestion}},
  };
  for (const auto& c : cases) {
    boxes.boxes.clear();
    dialog.m_dwOrigIp = Ip(10, 1, 2, 9);
    dialog.m_dwIp = c.ip;
    dialog.m_dwNetmask = Ip(255, 255, 0, 0);
    dialog.m_dwGateway = c.gateway;
    // Ports and account are not looked at in Old mode.
    dialog.m_strUserName = L"nobody";
    // Port 1 is below 80, so the HTTP range check would reject it if it ran; no such box appears.
    dialog.m_strHttpPort = L"1";
    PushFields();
    PressModifyIp();
    EXPECT_EQ(boxes.Texts(), c.boxes) << c.name;
    EXPECT_EQ(IpField(), c.ip) << c.name << ": the field is not reset";
  }
  ExpectNothingSent();
}

TEST_F(ModifyChecksTest, ContinuationAfterSdkLoginChecksTheMembersAsTheyStand) {
  CreateWindowInMode(L"1");
  SelectDevice(Device{});
  // With this operation set, WM_SDK_LOGIN_OK resumes the modify and checks the members, not the
  // controls.
  dialog.m_nSdkOperation = kSdkOperationModify;
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::wstring> boxes;
  } cases[] = {
      {"ports", [&] { dialog.m_strRtspPort = dialog.m_strHttpPort; }, {kPortRepeated}},
      {"new address", [&] { dialog.m_dwIp = Ip(127, 0, 0, 255); }, {kInvalidIp}},
      {"gateway in another /24, Cancel", [&] { dialog.m_dwGateway = Ip(127, 0, 9, 1); }, {kSegmentQuestion}},
  };
  for (const auto& c : cases) {
    SelectDevice(Device{});
    boxes.boxes.clear();
    // The controls hold acceptable values; only the members are wrong.
    c.arrange();
    const DWORD typedIp = dialog.m_dwIp;
    // SendMessage runs the handler before it returns, so the boxes are already recorded when they
    // are compared.
    dialog.SendMessage(WM_SDK_LOGIN_OK);
    EXPECT_EQ(boxes.Texts(), c.boxes) << c.name;
    // The member keeps its spoiled value; the continuation does not rewrite it.
    EXPECT_EQ(dialog.m_dwIp, typedIp) << c.name;
  }
  ExpectNothingSent();
}

TEST_F(ModifyChecksTest, ContinuationAfterOnvifLoginResetsTheIpFieldAndKeepsTheSessionOnAStop) {
  CreateWindowInMode(L"1");
  Device device;
  device.type = L"950";
  device.address = Ip(192, 168, 1, 20);
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::wstring> boxes;
    bool ipFieldReset;
  } cases[] = {
      {"new address .255", [&] { dialog.m_dwIp = Ip(192, 168, 1, 255); }, {kInvalidIp}, true},
      {"mask", [&] { dialog.m_dwNetmask = Ip(255, 255, 255, 1); }, {kInvalidNetmask}, false},
      {"gateway elsewhere, Cancel", [&] { dialog.m_dwGateway = Ip(10, 0, 0, 1); }, {kSegmentQuestion}, false},
  };
  for (const auto& c : cases) {
    SelectDevice(device);
    dialog.m_dwIp = Ip(192, 168, 1, 30);
    PushFields();
    // The current address as text, as the press would leave it after its row was read.
    dialog.m_strDevIp = L"192.168.1.20";
    // A nonzero session handle. The fixture's TearDown zeroes it before the window closes.
    dialog.m_networkChange.m_hOnvifLogin = 41;
    dialog.m_nSdkOperation = kSdkOperationOnvifModify;
    boxes.boxes.clear();
    c.arrange();
    dialog.SendMessage(WM_SDK_LOGIN_OK);
    EXPECT_EQ(boxes.Texts(), c.boxes) << c.name;
    // Only a failing new address resets the IP field to m_dwOrigIp; the mask and gateway stops
    // keep the typed .30.
    EXPECT_EQ(IpField(), c.ipFieldReset ? dialog.m_dwOrigIp : Ip(192, 168, 1, 30)) << c.name;
    // No logout is logged, so a stop after login leaves the ONVIF session open.
    EXPECT_EQ(dialog.m_networkChange.m_hOnvifLogin, 41) << c.name << ": logged out only by the next login or the close";
  }
  ExpectNothingSent();
  EXPECT_TRUE(Libraries().calls.empty());
}

}  // namespace
}  // namespace modify_test
