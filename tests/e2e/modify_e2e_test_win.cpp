// Modify IP end to end: the real program changes simulated devices' network
// parameters over each UDP path (web check then broadcast, enciphered
// request with its answer, Old-mode broadcast), shows the one message of
// each outcome, and the device ends with every setting the path carries:
// a new search lists it with its new address, mask, gateway, DNS and ports,
// and for the Old path, whose rows show no gateway, the device's own state
// page shows it. Network: networks/modify.json, one device per test.
#include <windows.h>

#include <commctrl.h>

#include "tests/e2e/discovery_network.h"
#include "tests/e2e/driver/sim_device_win.h"
#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

constexpr DWORD kFieldTimeoutMs = 5000;
// The enciphered request waits 10 s for its answer; the box comes after it.
constexpr DWORD kOutcomeTimeoutMs = 20000;
constexpr DWORD kNoSecondBoxMs = 1500;
// The ONVIF part of a New-mode search keeps the modal wait dialog up; the
// list can be clicked only once it has gone.
constexpr DWORD kWaitDialogTimeoutMs = 20000;

class ModifyE2eTest : public E2eTest {
 protected:
  void StartAndSearch(const std::string& ini) {
    ASSERT_NO_FATAL_FAILURE(Start(ini));
    ASSERT_NO_FATAL_FAILURE(Search());
  }
  void Search() {
    PressSearch();
    ASSERT_TRUE(WaitForRows(1));
    WaitForQuietList(1000);
    ASSERT_TRUE(WaitUntil([&] { return window->WaitDialog() == nullptr; }, kWaitDialogTimeoutMs));
  }
  // Clicks the row listing `ip` and waits until the detail fields show it.
  void Select(const std::wstring& ip, int ipColumn = kIp) {
    const int row = RowWhere(ipColumn, ip);
    ASSERT_GE(row, 0) << "no row for " << ip;
    ASSERT_NO_FATAL_FAILURE(ClickRow(row));
    ASSERT_TRUE(WaitUntil([&] { return window->Address(IDC_IP) == ip; }, kFieldTimeoutMs));
  }
  // Presses Modify IP and returns the text of the box that follows, after
  // dismissing it with OK.
  std::wstring ModifyAndReadBox(DWORD timeoutMs = kOutcomeTimeoutMs) const {
    window->Command(IDC_MODIFY_IP);
    return ReadNextBox(timeoutMs);
  }
  // The new address 192.168.1.`last` with the mask 255.255.0.0, so that each
  // move also carries a new mask to the device.
  void SetNewAddress(BYTE last) const {
    SetAddress(IDC_IP, 192, 168, 1, last);
    SetAddress(IDC_NETMASK, 255, 255, 0, 0);
  }
  // New mode: searches, selects the device at `ip`, types the password and
  // the new address 192.168.1.`newLast`.
  void PrepareNewMode(const std::wstring& ip, const std::wstring& password, BYTE newLast) {
    ASSERT_NO_FATAL_FAILURE(StartAndSearch(kNewModeIni));
    ASSERT_NO_FATAL_FAILURE(Select(ip));
    window->SetText(IDC_PASSWORD, password);
    SetNewAddress(newLast);
  }
  // Types the rest of the new settings: gateway 192.168.1.254, DNS
  // 192.168.1.53 and HTTP port `httpPort`.
  void SetGatewayDnsAndHttpPort(const std::wstring& httpPort) const {
    SetAddress(IDC_GATEWAY, 192, 168, 1, 254);
    SetAddress(IDC_DNS, 192, 168, 1, 53);
    window->SetText(IDC_HTTP_PORT, httpPort);
  }
  // Searches again and waits until `ip` is listed; true when it is.
  bool Listed(const std::wstring& ip, int ipColumn = kIp) {
    Search();
    return RowWhere(ipColumn, ip) >= 0;
  }
  // The row of `ip` after a new search; empty when it is not listed.
  std::vector<std::wstring> RowAfterSearch(const std::wstring& ip, int ipColumn = kIp) {
    Search();
    const int row = RowWhere(ipColumn, ip);
    return row < 0 ? std::vector<std::wstring>{} : List().Row(row);
  }
  // What a New-mode row of a moved device must show.
  static void ExpectMovedRow(const std::vector<std::wstring>& row, const std::wstring& httpPort,
                             const std::wstring& rtspPort) {
    ASSERT_FALSE(row.empty()) << "not listed at its new address";
    EXPECT_EQ(row[kMask], L"255.255.0.0");
    EXPECT_EQ(row[kGateway], L"192.168.1.254");
    EXPECT_EQ(row[kDns], L"192.168.1.53");
    EXPECT_EQ(row[kHttpPort], httpPort);
    EXPECT_EQ(row[kRtspPort], rtspPort);
  }
};

TEST_F(ModifyE2eTest, WebCheckedAccountMovesTheDeviceByBroadcast) {
  ASSERT_NO_FATAL_FAILURE(PrepareNewMode(L"192.168.1.64", L"secret", 164));
  SetGatewayDnsAndHttpPort(L"8080");
  window->SetText(IDC_RTSP_PORT, L"10554");
  EXPECT_EQ(ModifyAndReadBox(), L"Modify Success");
  // The list keeps the old row until the next search.
  EXPECT_GE(RowWhere(kIp, L"192.168.1.64"), 0);
  ExpectMovedRow(RowAfterSearch(L"192.168.1.164"), L"8080", L"10554");
  EXPECT_LT(RowWhere(kIp, L"192.168.1.64"), 0);
}

TEST_F(ModifyE2eTest, WebRefusedAccountChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(PrepareNewMode(L"192.168.1.65", L"wrong", 165));
  EXPECT_EQ(ModifyAndReadBox(), L"Password error!");
  // The device SDK login tried as a second chance is refused as well (the
  // device takes no SDK sessions), and says so once more.
  EXPECT_EQ(ReadNextBox(kOutcomeTimeoutMs), L"Password error!");
  EXPECT_EQ(ReadNextBox(kNoSecondBoxMs), L"(no message box)") << "one box per refusal";
  EXPECT_TRUE(Listed(L"192.168.1.65"));
  EXPECT_LT(RowWhere(kIp, L"192.168.1.165"), 0);
}

TEST_F(ModifyE2eTest, EncipheredRequestMovesTheDeviceWhenItAnswersSuccess) {
  ASSERT_NO_FATAL_FAILURE(PrepareNewMode(L"192.168.1.70", L"secret", 170));
  // From type 500 the RTSP field takes no typing: only the HTTP port moves.
  SetGatewayDnsAndHttpPort(L"8070");
  EXPECT_EQ(ModifyAndReadBox(), L"Modify Success");
  EXPECT_EQ(window->Text(IDC_PASSWORD), L"secret");
  ExpectMovedRow(RowAfterSearch(L"192.168.1.170"), L"8070", L"554");
}

TEST_F(ModifyE2eTest, WrongPasswordAnswerEmptiesThePasswordField) {
  ASSERT_NO_FATAL_FAILURE(PrepareNewMode(L"192.168.1.71", L"wrong", 171));
  EXPECT_EQ(ModifyAndReadBox(), L"Password error!");
  EXPECT_EQ(window->Text(IDC_PASSWORD), L"");
  EXPECT_TRUE(Listed(L"192.168.1.71"));
}

TEST_F(ModifyE2eTest, AnswerFromAnotherAddressIsNotTheDevicesAnswer) {
  ASSERT_NO_FATAL_FAILURE(PrepareNewMode(L"192.168.1.72", L"secret", 172));
  EXPECT_EQ(ModifyAndReadBox(), L"Recv Timeout!");
}

TEST_F(ModifyE2eTest, InvalidNewAddressShowsTheDevicesAddressAgain) {
  ASSERT_NO_FATAL_FAILURE(PrepareNewMode(L"192.168.1.73", L"secret", 255));
  EXPECT_EQ(ModifyAndReadBox(kFieldTimeoutMs), L"Invalid IP address");
  EXPECT_EQ(window->Address(IDC_IP), L"192.168.1.73");
  EXPECT_TRUE(Listed(L"192.168.1.73"));
}

TEST_F(ModifyE2eTest, OldModeBroadcastFillsInTheGatewayAndMovesTheDevice) {
  // Old One's gateway is 192.168.1.254 until the modify fills in .1.
  ASSERT_NO_FATAL_FAILURE(StartAndSearch(kOldModeIni));
  ASSERT_NO_FATAL_FAILURE(Select(L"192.168.1.80", kOldIp));
  SetNewAddress(180);
  SetAddress(IDC_GATEWAY, 0, 0, 0, 0);
  EXPECT_EQ(ModifyAndReadBox(kFieldTimeoutMs), L"Modify Success");
  EXPECT_EQ(window->Address(IDC_GATEWAY), L"192.168.1.1");
  // The Old request carries no ports: they stay.
  const std::vector<std::wstring> row = RowAfterSearch(L"192.168.1.180", kOldIp);
  ASSERT_FALSE(row.empty()) << "not listed at its new address";
  EXPECT_EQ(row[kOldMask], L"255.255.0.0");
  EXPECT_EQ(row[kOldHttpPort], L"80");
  EXPECT_EQ(row[kOldRtspPort], L"554");
  const std::string page = DeviceStatePage(L"192.168.1.180", 80);
  EXPECT_EQ(StateValue(page, "Gateway"), "192.168.1.1") << page;
  EXPECT_EQ(StateValue(page, "Subnet mask"), "255.255.0.0");
}

}  // namespace
}  // namespace tessaly::e2e
