// ONVIF end to end: the real program and its ONVIF library under Wine find
// the simulated ONVIF devices beside the UDP ones (networks/onvif.json), the
// wait dialog ends with the ONVIF search or on Cancel, and Modify IP moves an
// ONVIF device through the library (networks/onvif_modify.json).
#include <windows.h>

#include <commctrl.h>

#include "tests/e2e/discovery_network.h"
#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

// The ONVIF search runs to its 5 s deadline on networks/onvif.json (Slow Web
// Camera never finishes its questions), after the search's 1 s pause.
constexpr DWORD kOnvifSearchTimeoutMs = 20000;
// From Search to well past the end an unstopped ONVIF search would reach.
constexpr DWORD kPastOnvifDeadlineMs = 9000;
constexpr DWORD kQuietMs = 800;
constexpr DWORD kNoWaitDialogWatchMs = 3000;
constexpr DWORD kDialogPollMs = 2;
constexpr DWORD kFieldTimeoutMs = 5000;
// A login check and a settings change each take up to 30 s with the
// program's wait times; the simulated device answers at once.
constexpr DWORD kOutcomeTimeoutMs = 40000;
constexpr DWORD kNoSecondBoxMs = 1500;

std::string Describe(const std::vector<std::string>& differences) {
  std::string text;
  for (const std::string& d : differences) text += "\n  " + d;
  return text;
}

// Columns 1 to 13 of every row networks/onvif.json gives to a search without
// a password. ONVIF rows have no model or firmware, the library's MAC text
// (12 hex digits), the device's port in both port columns and a type code
// from 900; a device whose information can be read is named by it
// ("manufacturer model"). Gate Camera answers nothing but discovery without
// the account, as real cameras do; Foreign Bullet lies outside every local
// subnet and is not asked; Slow Web Camera is still being asked at the
// deadline: these three show only what their discovery answer told, as do
// the two login-protected devices with names to convert and cut. Twin Path
// Camera and Late Twin Camera answer both ways: the row listed first (UDP
// for the one, ONVIF for the other, whose UDP reply comes late) stays.
const std::vector<std::vector<std::wstring>> kRows = {
    {L"", L"Tessaly Sim IPC-D2", L"", L"192.168.1.150", L"255.255.255.0", L"192.168.1.1", L"192.168.1.53",
     L"001A2B003001", L"8080", L"8080", L"2", L"Close", L"900"},
    {L"", L"Tessaly Sim NVR-16", L"", L"10.0.0.150", L"255.255.0.0", L"10.0.0.1", L"10.0.0.53", L"001A2B003002", L"80",
     L"80", L"16", L"Open", L"910"},
    {L"", L"Gate Camera", L"", L"10.0.0.151", L"", L"", L"", L"", L"80", L"80", L"0", L"Close", L"900"},
    {L"", L"Foreign Bullet", L"", L"192.168.5.20", L"", L"", L"", L"", L"81", L"81", L"0", L"Close", L"900"},
    {L"", L"Slow Web Camera", L"", L"10.0.0.152", L"", L"", L"", L"", L"80", L"80", L"0", L"Close", L"900"},
    {L"IPCAMERA", L"Twin Path Camera", L"V5.1.30.5 build 241001", L"192.168.1.64", L"255.255.255.0", L"192.168.1.1",
     L"192.168.1.1", L"00:1A:2B:00:30:06", L"80", L"554", L"1", L"Close", L"300"},
    {L"IPCAMERA", L"Office Camera", L"V5.1.28 build 240720", L"10.0.0.20", L"255.255.255.0", L"10.0.0.1", L"10.0.0.1",
     L"00:1A:2B:00:30:07", L"80", L"554", L"4", L"Close", L"300"},
    {L"IPCAMERA", L"Late UDP Camera", L"V5.1.28 build 240720", L"192.168.1.70", L"255.255.255.0", L"192.168.1.1",
     L"192.168.1.1", L"00:1A:2B:00:30:08", L"80", L"554", L"1", L"Close", L"300"},
    {L"", L"Tessaly Sim IPC-L1", L"", L"10.0.0.60", L"255.255.255.0", L"10.0.0.1", L"10.0.0.1", L"001A2B003009",
     L"80", L"80", L"1", L"Close", L"900"},
    {L"", L"Caf\u00e9 Entr\u00e9e Dome", L"", L"10.0.0.153", L"", L"", L"", L"", L"80", L"80", L"0", L"Close", L"900"},
    // The name field holds 63 characters.
    {L"", L"Parking Garage Level Three North Ramp Entrance Camera No 12 - \u00c9", L"", L"10.0.0.154", L"", L"", L"",
     L"", L"80", L"80", L"0", L"Close", L"900"},
};
// The rows of the three login-protected devices the search asks, when the
// main window's password is their account's: every column an ONVIF row
// shows. The other rows read as without the password.
const std::vector<std::vector<std::wstring>> kAccountRows = {
    {L"", L"Tessaly Sim IPC-G1", L"", L"10.0.0.151", L"255.255.255.0", L"10.0.0.1", L"10.0.0.1", L"001A2B003003",
     L"80", L"80", L"1", L"Close", L"900"},
    {L"", L"Tessaly Sim IPC-C1", L"", L"10.0.0.153", L"255.255.255.0", L"10.0.0.1", L"10.0.0.1", L"001A2B00300A",
     L"80", L"80", L"1", L"Close", L"900"},
    {L"", L"Tessaly Sim IPC-N1", L"", L"10.0.0.154", L"255.255.255.0", L"10.0.0.1", L"10.0.0.1", L"001A2B00300B",
     L"80", L"80", L"1", L"Close", L"900"},
};

// kRows with the rows of kAccountRows in place of those of the same address.
std::vector<std::vector<std::wstring>> RowsWithTheAccount() {
  std::vector<std::vector<std::wstring>> rows = kRows;
  for (const std::vector<std::wstring>& account : kAccountRows) {
    for (std::vector<std::wstring>& row : rows) {
      if (row[kIp - 1] == account[kIp - 1]) row = account;
    }
  }
  return rows;
}

const std::vector<std::wstring> kOnvifIps = {L"192.168.1.150", L"10.0.0.150", L"10.0.0.151", L"192.168.5.20",
                                             L"10.0.0.152",    L"10.0.0.60",  L"10.0.0.153", L"10.0.0.154"};
// Reported only at the ONVIF search's deadline.
const std::wstring kSlowOnvifIp = L"10.0.0.152";
// Answers the UDP search 3.5 s after it, after the wait dialog's Cancel.
const std::wstring kLateUdpIp = L"192.168.1.70";
const std::wstring kEarlyUdpIp = L"10.0.0.20";
const std::wstring kOldDeviceIp = L"192.168.1.30";

class OnvifSearchTest : public E2eTest {
 protected:
  // Presses Search and returns the wait dialog once it shows (null if never).
  HWND SearchUntilWaitDialog() const {
    PressSearch();
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = window->WaitDialog()) != nullptr; }, kSearchTimeoutMs, kDialogPollMs);
    return dialog;
  }
  // Searches, lets the search run to its end and compares every row. The
  // wait dialog shows first, so the rows counted are this search's, not
  // those of the search before.
  void SearchAndExpectEveryRow(const std::vector<std::vector<std::wstring>>& rows = kRows) const {
    ASSERT_NE(SearchUntilWaitDialog(), nullptr) << "no wait dialog";
    ASSERT_TRUE(WaitForRows(static_cast<int>(rows.size()), kOnvifSearchTimeoutMs)) << "rows: " << List().RowCount();
    ASSERT_TRUE(WaitForSearchEnd(kOnvifSearchTimeoutMs));
    WaitForQuietList(kQuietMs);
    const std::vector<std::string> differences = CompareRows(rows, List().Rows(), kIp);
    EXPECT_TRUE(differences.empty()) << Describe(differences);
  }
};

TEST_F(OnvifSearchTest, NewModeListsOnvifDevicesBesideUdpDevices) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  SearchAndExpectEveryRow();
}

// The password field at the moment Search is pressed is the ONVIF search's
// account: the right one fills every column of the login-protected
// devices; a wrong one, or none, lists them with their discovery facts
// only, and shows no message box.
TEST_F(OnvifSearchTest, ThePasswordFieldGivesLoginProtectedDevicesEveryColumn) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  ASSERT_EQ(window->Text(IDC_USERNAME), L"admin");
  window->SetText(IDC_PASSWORD, L"admin");
  ASSERT_NO_FATAL_FAILURE(SearchAndExpectEveryRow(RowsWithTheAccount()));

  window->SetText(IDC_PASSWORD, L"wrong");
  ASSERT_NO_FATAL_FAILURE(SearchAndExpectEveryRow());
  EXPECT_EQ(ReadNextBox(kNoSecondBoxMs), L"(no message box)");

  window->SetText(IDC_PASSWORD, L"");
  ASSERT_NO_FATAL_FAILURE(SearchAndExpectEveryRow()) << "a cleared password asks without the account again";
}

TEST_F(OnvifSearchTest, WaitDialogEndsByItselfOnceTheOnvifSearchReportedEveryDevice) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  HWND dialog = SearchUntilWaitDialog();
  ASSERT_NE(dialog, nullptr) << "no wait dialog";
  EXPECT_EQ(WindowTextOf(::GetDlgItem(dialog, IDC_WAIT_TEXT)), L"Search...");
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, IDC_WAIT_TEXT)));
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dialog, IDC_WAIT_CANCEL)));
  EXPECT_NE(::GetDlgItem(dialog, IDC_WAIT_PICTURE), nullptr);
  EXPECT_FALSE(::IsWindowEnabled(window->handle())) << "the wait is modal";

  ASSERT_TRUE(WaitForSearchEnd(kOnvifSearchTimeoutMs));
  // The library's end call comes after its last device, and the program
  // handles them in that order: every ONVIF row is there when the wait ends.
  for (const std::wstring& ip : kOnvifIps) EXPECT_GE(RowWhere(kIp, ip), 0) << "no row for " << ip;
}

TEST_F(OnvifSearchTest, CancelStopsTheOnvifSearchWhileUdpRepliesKeepComing) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  const double pressedAt = NowMs();
  HWND dialog = SearchUntilWaitDialog();
  ASSERT_NE(dialog, nullptr) << "no wait dialog";
  TessalyWindow::CancelWaitDialog(dialog);
  ASSERT_TRUE(WaitForSearchEnd());
  EXPECT_LT(RowWhere(kIp, kLateUdpIp), 0) << "the late reply came before the wait ended";
  EXPECT_LT(RowWhere(kIp, kSlowOnvifIp), 0) << "the ONVIF search reached its deadline before Cancel";

  // Replies of the UDP search keep arriving after the wait ended.
  EXPECT_TRUE(WaitUntil([&] { return RowWhere(kIp, kEarlyUdpIp) >= 0; }, kSearchTimeoutMs));
  EXPECT_TRUE(WaitUntil([&] { return RowWhere(kIp, kLateUdpIp) >= 0; }, kSearchTimeoutMs));
  // The stopped ONVIF search reports nothing more: Slow Web Camera, which a
  // running search reports at its deadline, never shows.
  const double remaining = pressedAt + kPastOnvifDeadlineMs - NowMs();
  if (remaining > 0) ::Sleep(static_cast<DWORD>(remaining));
  EXPECT_LT(RowWhere(kIp, kSlowOnvifIp), 0) << "the cancelled ONVIF search went on";

  // The next search runs in full.
  SearchAndExpectEveryRow();
}

TEST_F(OnvifSearchTest, OldModeSearchHasNoOnvifPartAndNoWaitDialog) {
  ASSERT_NO_FATAL_FAILURE(Start(std::nullopt));
  PressSearch();
  // A New-mode search shows its wait dialog 1 s after Search.
  EXPECT_FALSE(WaitUntil([&] { return window->WaitDialog() != nullptr; }, kNoWaitDialogWatchMs, kDialogPollMs));
  EXPECT_TRUE(::IsWindowEnabled(window->handle()));
  EXPECT_EQ(WaitForQuietList(kQuietMs), 1) << "only the Old-family device answers";
  EXPECT_EQ(List().Text(0, kOldIp), kOldDeviceIp);
}

// Modify IP of ONVIF devices: each test moves (or fails to move) a device
// of its own on networks/onvif_modify.json.
class OnvifModifyTest : public E2eTest {
 protected:
  // Searches and waits until the ONVIF search ended; the list can be
  // clicked only once the modal wait dialog has gone.
  void Search() {
    PressSearch();
    ASSERT_TRUE(WaitForRows(1, kOnvifSearchTimeoutMs));
    ASSERT_TRUE(WaitForSearchEnd(kOnvifSearchTimeoutMs));
    WaitForQuietList(kQuietMs);
  }
  // Starts in New mode, searches, selects the ONVIF row of `ip`, types
  // `password` and the new address 192.168.1.`newLast`, with mask
  // 255.255.0.0 (so the move carries a new mask too) unless `typeMask` is
  // false.
  void Prepare(const std::wstring& ip, const std::wstring& password, BYTE newLast, bool typeMask = true) {
    ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
    ASSERT_NO_FATAL_FAILURE(Search());
    const int row = RowWhere(kIp, ip);
    ASSERT_GE(row, 0) << "no row for " << ip;
    ASSERT_EQ(List().Text(row, kType), L"900") << "not an ONVIF row";
    ASSERT_NO_FATAL_FAILURE(ClickRow(row));
    ASSERT_TRUE(WaitUntil([&] { return window->Address(IDC_IP) == ip; }, kFieldTimeoutMs));
    window->SetText(IDC_PASSWORD, password);
    SetAddress(IDC_IP, 192, 168, 1, newLast);
    if (typeMask) SetAddress(IDC_NETMASK, 255, 255, 0, 0);
  }
  // Presses Modify IP and returns the text of the box that follows (after
  // dismissing it), or "(no message box)".
  std::wstring ModifyAndReadBox() const {
    window->Command(IDC_MODIFY_IP);
    return ReadNextBox(kOutcomeTimeoutMs);
  }
  // Modify IP ends with one "Modify Failed" box, and a new search lists the
  // device at `ip` still, not at `newIp`.
  void ExpectModifyFailedAndNoMove(const std::wstring& ip, const std::wstring& newIp) {
    EXPECT_EQ(ModifyAndReadBox(), L"Modify Failed");
    EXPECT_EQ(ReadNextBox(kNoSecondBoxMs), L"(no message box)") << "one failure, one box";
    EXPECT_FALSE(RowAfterSearch(ip).empty()) << "not listed at " << ip;
    EXPECT_LT(RowWhere(kIp, newIp), 0);
  }
  // The row of `ip` after a new search, or empty when it is not listed.
  std::vector<std::wstring> RowAfterSearch(const std::wstring& ip) {
    Search();
    const int row = RowWhere(kIp, ip);
    return row < 0 ? std::vector<std::wstring>{} : List().Row(row);
  }
};

TEST_F(OnvifModifyTest, RightPasswordMovesTheDeviceToItsNewAddressAndPort) {
  ASSERT_NO_FATAL_FAILURE(Prepare(L"192.168.1.160", L"dome-pass", 161));
  window->SetText(IDC_HTTP_PORT, L"8081");
  SetAddress(IDC_GATEWAY, 192, 168, 1, 254);
  EXPECT_EQ(ModifyAndReadBox(), L"Modify Success");
  // The list keeps the old row until the next search.
  EXPECT_GE(RowWhere(kIp, L"192.168.1.160"), 0);

  const std::vector<std::wstring> moved = RowAfterSearch(L"192.168.1.161");
  ASSERT_FALSE(moved.empty()) << "not listed at its new address";
  EXPECT_EQ(moved[kMask], L"255.255.0.0");
  EXPECT_EQ(moved[kGateway], L"192.168.1.254");
  EXPECT_EQ(moved[kHttpPort], L"8081");
  EXPECT_EQ(moved[kRtspPort], L"8081");
  EXPECT_EQ(moved[kMac], L"001A2B003101");
  EXPECT_LT(RowWhere(kIp, L"192.168.1.160"), 0);
}

TEST_F(OnvifModifyTest, WrongPasswordShowsModifyFailedAndTheDeviceStays) {
  ASSERT_NO_FATAL_FAILURE(Prepare(L"192.168.1.165", L"wrong", 166));
  ExpectModifyFailedAndNoMove(L"192.168.1.165", L"192.168.1.166");
}

TEST_F(OnvifModifyTest, MaskAndGatewayLeftAsListedAreKeptAndTheDeviceMoves) {
  // Plain Dome tells nothing but its discovery answer without the account,
  // so its row has no mask, gateway or MAC (0.0.0.0 in the fields); the
  // installer types only the new address.
  ASSERT_NO_FATAL_FAILURE(Prepare(L"192.168.1.170", L"dome-pass", 171, false));
  EXPECT_EQ(window->Address(IDC_NETMASK), L"0.0.0.0");
  EXPECT_EQ(window->Address(IDC_GATEWAY), L"0.0.0.0");
  EXPECT_EQ(ModifyAndReadBox(), L"Modify Success");
  // The password still in its field lets the next search read the details.
  const std::vector<std::wstring> moved = RowAfterSearch(L"192.168.1.171");
  ASSERT_FALSE(moved.empty()) << "not listed at its new address";
  EXPECT_EQ(moved[kMask], L"255.255.255.0") << "the device kept its own mask";
  EXPECT_EQ(moved[kGateway], L"192.168.1.1") << "and its own gateway";
  EXPECT_EQ(moved[kMac], L"001A2B003103");
  EXPECT_LT(RowWhere(kIp, L"192.168.1.170"), 0);
}

TEST_F(OnvifModifyTest, DhcpOnKeepsTheAddressAndShowsInTheNextSearch) {
  ASSERT_NO_FATAL_FAILURE(Prepare(L"192.168.1.175", L"dome-pass", 176));
  ::PostMessageW(window->Control(IDC_DHCP), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return window->Checked(IDC_DHCP); }, kFieldTimeoutMs));
  EXPECT_EQ(ModifyAndReadBox(), L"Modify Success");
  // With DHCP on no static address or mask goes to the device, and there is
  // no DHCP server on the simulated cable: the device keeps its address.
  const std::vector<std::wstring> row = RowAfterSearch(L"192.168.1.175");
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row[kDhcp], L"Open");
  EXPECT_EQ(row[kMask], L"255.255.255.0");
  EXPECT_LT(RowWhere(kIp, L"192.168.1.176"), 0);
}

TEST_F(OnvifModifyTest, DeviceThatRefusesTheChangeGivesModifyFailed) {
  // Locked Dome accepts the login but refuses every change.
  ASSERT_NO_FATAL_FAILURE(Prepare(L"192.168.1.180", L"dome-pass", 181));
  ExpectModifyFailedAndNoMove(L"192.168.1.180", L"192.168.1.181");
}

}  // namespace
}  // namespace tessaly::e2e
