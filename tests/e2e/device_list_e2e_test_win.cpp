// The device list end to end: a mouse click on a row fills the detail
// fields, the DHCP box enables and disables the address fields, the RTSP
// port follows and is locked by type code, and a double click hands the
// device's web address to the shell. Network: networks/discovery.json.
#include "tests/e2e/discovery_network.h"
#include "tests/e2e/driver/mouse_win.h"
#include "tests/e2e/driver/url_handler_win.h"
#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

// Each wait for a detail field allows this long; the double-click tests allow twice as long for
// the shell to be handed the address.
constexpr DWORD kFieldTimeoutMs = 5000;
// The four fields that the DHCP box enables and disables together; the two helpers below check
// exactly these.
constexpr UINT kAddressFields[] = {IDC_IP, IDC_NETMASK, IDC_GATEWAY, IDC_DNS};

// Adds to E2eTest the setup and checks that the list tests share; OldModeListTest reuses them for
// the Old layout.
class DeviceListTest : public E2eTest {
 protected:
  // Starts New mode and waits until every device of the network is listed.
  void StartWithFullList() {
    // The wait covers every row in kNewRows, including Late Camera, and then the end of the
    // search, so later clicks do not race new rows being added.
    ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
    PressSearch();
    ASSERT_TRUE(WaitForRows(static_cast<int>(kNewRows.size())));
    ASSERT_TRUE(WaitForSearchEnd());
  }
  // Clicks the row of the device at `ip` and waits until the IP field shows it.
  void ClickDevice(const std::wstring& ip, UINT field = IDC_IP, int ipColumn = kIp) {
    // RowWhere gives a negative row when no row matches; `ipColumn` picks the layout, kIp for New
    // mode or kOldIp for Old mode.
    int row = RowWhere(ipColumn, ip);
    ASSERT_GE(row, 0) << "no row for " << ip;
    ASSERT_NO_FATAL_FAILURE(ClickRow(row));
    // The click reaches the program as input and it fills the fields in its own time, so the field
    // is polled for up to five seconds instead of being read at once.
    ASSERT_TRUE(WaitUntil([&] { return window->Address(field) == ip; }, kFieldTimeoutMs))
        << "IP field reads " << window->Address(field) << " after a click on " << ip;
  }
  // Both this and AddressFieldsDisabled return false for a mix of enabled and disabled fields, so
  // neither is simply the other negated.
  bool AddressFieldsEnabled() const {
    for (UINT id : kAddressFields) {
      if (!window->Enabled(id)) return false;
    }
    return true;
  }
  bool AddressFieldsDisabled() const {
    for (UINT id : kAddressFields) {
      if (window->Enabled(id)) return false;
    }
    return true;
  }
};

// The texts expected in the detail fields after a click on the device at `ip`; `dhcp` is whether
// the DHCP box should be checked.
struct ClickCase {
  const wchar_t* ip;
  const wchar_t* mask;
  const wchar_t* gateway;
  const wchar_t* dns;
  const wchar_t* httpPort;
  const wchar_t* rtspPort;
  bool dhcp;
};

TEST_F(DeviceListTest, RowClickFillsTheDetailFields) {
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  // Set once before any click; every click must empty the field again, which the check on
  // IDC_PASSWORD below expects.
  window->SetText(IDC_PASSWORD, L"secret");
  // Open, Close, then Open again: the DHCP state and the enabled fields
  // follow every click.
  const ClickCase cases[] = {
      {L"192.168.1.200", L"255.255.0.0", L"192.168.1.254", L"192.168.1.1", L"8000", L"8554", true},
      {L"192.168.1.64", L"255.255.255.0", L"192.168.1.1", L"192.168.1.1", L"80", L"554", false},
      {L"10.0.0.60", L"255.255.255.0", L"10.0.0.1", L"10.0.0.1", L"80", L"554", true},
      {L"192.168.0.64", L"255.255.255.0", L"192.168.0.1", L"192.168.0.1", L"81", L"555", false},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(std::string(c.ip, c.ip + wcslen(c.ip)));
    ASSERT_NO_FATAL_FAILURE(ClickDevice(c.ip));
    EXPECT_EQ(window->Address(IDC_NETMASK), c.mask);
    EXPECT_EQ(window->Address(IDC_GATEWAY), c.gateway);
    EXPECT_EQ(window->Address(IDC_DNS), c.dns);
    // The original-IP field must hold the clicked address, the same one as the editable IP field.
    EXPECT_EQ(window->Address(IDC_ORIG_IP), c.ip);
    EXPECT_EQ(window->Text(IDC_HTTP_PORT), c.httpPort);
    EXPECT_EQ(window->Text(IDC_RTSP_PORT), c.rtspPort);
    // The user name reads admin for every device, whatever it lists.
    EXPECT_EQ(window->Text(IDC_USERNAME), L"admin");
    EXPECT_EQ(window->Text(IDC_PASSWORD), L"");
    EXPECT_EQ(window->Checked(IDC_DHCP), c.dhcp);
    if (c.dhcp) {
      EXPECT_TRUE(AddressFieldsDisabled());
    } else {
      EXPECT_TRUE(AddressFieldsEnabled());
    }
  }
}

TEST_F(DeviceListTest, ClickBelowTheRowsChangesNoField) {
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  ASSERT_NO_FATAL_FAILURE(ClickDevice(L"10.0.0.10"));
  RECT list = window->ScreenRect(IDC_LIST_DEVICES);
  // The point is 40 px right of the list's left edge and 30 px above its bottom, below the listed
  // rows.
  ClickAt(POINT{list.left + 40, list.bottom - 30});
  ::Sleep(300);
  // The fields still show the device clicked before, and the 300 ms pause gave the program time to
  // act on the click.
  EXPECT_EQ(window->Address(IDC_IP), L"10.0.0.10");
  EXPECT_EQ(window->Text(IDC_HTTP_PORT), L"80");
}

TEST_F(DeviceListTest, DhcpBoxEnablesAndDisablesTheAddressFields) {
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  ASSERT_NO_FATAL_FAILURE(ClickDevice(L"192.168.1.64"));
  ASSERT_TRUE(AddressFieldsEnabled());
  ::PostMessageW(window->Control(IDC_DHCP), BM_CLICK, 0, 0);
  // BM_CLICK is posted rather than sent, so the field states are polled until the program has
  // handled it.
  EXPECT_TRUE(WaitUntil([&] { return AddressFieldsDisabled(); }, kFieldTimeoutMs));
  EXPECT_TRUE(window->Checked(IDC_DHCP));
  ::PostMessageW(window->Control(IDC_DHCP), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return AddressFieldsEnabled(); }, kFieldTimeoutMs));
  EXPECT_FALSE(window->Checked(IDC_DHCP));
}

struct PortCase {
  const wchar_t* ip;
  int typeCode;
  const wchar_t* httpPort;  // as listed
  const wchar_t* rtspPort;  // as listed
  bool follows;             // 500 to 699
  bool locked;              // 500 and above
};

// For example, type 650 both follows and is locked, and type 700 is locked but keeps its own RTSP
// port.
TEST_F(DeviceListTest, RtspPortFollowsHttpPortAndIsLockedByTypeCode) {
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  const PortCase cases[] = {
      {L"192.168.1.108", 650, L"80", L"554", true, true},     {L"10.0.0.21", 550, L"8080", L"8080", true, true},
      {L"10.0.0.10", 700, L"80", L"554", false, true},        {L"192.168.1.200", 800, L"8000", L"8554", false, true},
      {L"192.168.1.64", 300, L"80", L"554", false, false},    {L"192.168.0.64", 120, L"81", L"555", false, false},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE("type code " + std::to_string(c.typeCode));
    ASSERT_NO_FATAL_FAILURE(ClickDevice(c.ip));
    EXPECT_EQ(window->Text(IDC_HTTP_PORT), c.httpPort);
    // The tied types show the HTTP port as RTSP port.
    EXPECT_EQ(window->Text(IDC_RTSP_PORT), c.follows ? c.httpPort : c.rtspPort);

    // Selecting all first makes the typed text replace the listed port, so the field reads 8090
    // and not 808090.
    window->SelectAll(IDC_HTTP_PORT);
    window->Type(IDC_HTTP_PORT, L"8090");
    EXPECT_EQ(window->Text(IDC_HTTP_PORT), L"8090");
    const std::wstring rtsp = c.follows ? L"8090" : c.rtspPort;
    EXPECT_EQ(window->Text(IDC_RTSP_PORT), rtsp);

    // There is no select-all here, so the "7" is appended: an unlocked field goes from 554 to
    // 5547, while a locked one keeps 8090 or its listed port.
    window->Type(IDC_RTSP_PORT, L"7");
    EXPECT_EQ(window->Text(IDC_RTSP_PORT), c.locked ? rtsp : rtsp + L"7");
  }
}

TEST_F(DeviceListTest, TiedTypeShowsTheHttpPortAsRtspWhateverRowCameBefore) {
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  // Front Door (300) and Warehouse DVR (650) both list HTTP 80, RTSP 554:
  // the second click leaves the HTTP field's text as it was.
  ASSERT_NO_FATAL_FAILURE(ClickDevice(L"192.168.1.64"));
  EXPECT_EQ(window->Text(IDC_RTSP_PORT), L"554");
  ASSERT_NO_FATAL_FAILURE(ClickDevice(L"192.168.1.108"));
  EXPECT_EQ(window->Text(IDC_HTTP_PORT), L"80");
  // Warehouse DVR lists RTSP 554, but as a tied type its RTSP field shows the HTTP port 80.
  EXPECT_EQ(window->Text(IDC_RTSP_PORT), L"80");
  ASSERT_NO_FATAL_FAILURE(ClickDevice(L"192.168.1.64"));
  // Going back to the untied device restores its own listed RTSP port instead of keeping the 80
  // shown for the tied one.
  EXPECT_EQ(window->Text(IDC_RTSP_PORT), L"554");
}

TEST_F(DeviceListTest, DoubleClickHandsTheWebAddressToTheShell) {
  UrlRecorder recorder;
  // ok() must hold before the program starts; Opened() later gives every address the shell was
  // asked to open.
  ASSERT_TRUE(recorder.ok());
  ASSERT_NO_FATAL_FAILURE(StartWithFullList());
  const int row = RowWhere(kIp, L"10.0.0.21");
  ASSERT_GE(row, 0);
  ASSERT_NO_FATAL_FAILURE(DoubleClickRow(row));
  ASSERT_TRUE(WaitUntil([&] { return !recorder.Opened().empty(); }, kFieldTimeoutMs * 2));
  EXPECT_EQ(recorder.Opened(), std::vector<std::wstring>{L"http://10.0.0.21:8080"});
}

// Its tests start with no ini, which gives the Old layout and the Old column numbers.
class OldModeListTest : public DeviceListTest {};

TEST_F(OldModeListTest, RowClickSetsGatewayToTheDevicesSubnetDotOne) {
  ASSERT_NO_FATAL_FAILURE(Start(std::nullopt));
  PressSearch();
  // This test only waits for the rows, not for the end of the search, before clicking.
  ASSERT_TRUE(WaitForRows(static_cast<int>(kOldRows.size())));
  ASSERT_NO_FATAL_FAILURE(ClickDevice(L"10.1.2.77", IDC_IP, kOldIp));
  EXPECT_EQ(window->Address(IDC_ORIG_IP), L"10.1.2.77");
  EXPECT_EQ(window->Address(IDC_NETMASK), L"255.255.0.0");
  EXPECT_EQ(window->Address(IDC_GATEWAY), L"10.1.2.1");
  ASSERT_NO_FATAL_FAILURE(ClickDevice(L"10.0.0.30", IDC_IP, kOldIp));
  EXPECT_EQ(window->Address(IDC_NETMASK), L"255.255.255.0");
  EXPECT_EQ(window->Address(IDC_GATEWAY), L"10.0.0.1");
}

TEST_F(OldModeListTest, DoubleClickUsesTheOldColumns) {
  UrlRecorder recorder;
  ASSERT_TRUE(recorder.ok());
  ASSERT_NO_FATAL_FAILURE(Start(std::nullopt));
  PressSearch();
  ASSERT_TRUE(WaitForRows(static_cast<int>(kOldRows.size())));
  const int row = RowWhere(kOldIp, L"10.1.2.77");
  ASSERT_GE(row, 0);
  ASSERT_NO_FATAL_FAILURE(DoubleClickRow(row));
  ASSERT_TRUE(WaitUntil([&] { return !recorder.Opened().empty(); }, kFieldTimeoutMs * 2));
  // Old Office DVR lists HTTP 8000 in the Old HTTP column, so the address uses port 8000.
  EXPECT_EQ(recorder.Opened(), std::vector<std::wstring>{L"http://10.1.2.77:8000"});
}

}  // namespace
}  // namespace tessaly::e2e
