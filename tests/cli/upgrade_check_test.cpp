// The upgrade panel's checks as the console runs them before it asks the
// device anything: each refusal with the window's text and its status, in
// the panel's order, and the console's own refusal of an Old device.
#include "cli/upgrade_check.h"

#include <gtest/gtest.h>

#include "tests/cli/cli_test_devices.h"

namespace tessaly::cli {
namespace {

using namespace testing_devices;

// Front Door with only its type code replaced. The type code is what chooses the upgrade path.
ConsoleDevice Typed(const wchar_t* type) {
  ConsoleDevice device = FrontDoor();
  device.fields.typeCode = type;
  return device;
}

// The defaults describe an input that passes every check: a file that opens, the "admin" account
// and a short password. Each case overrides only what it tests.
struct Case {
  const char* what;
  ConsoleDevice device;
  std::wstring refusal;  // empty: accepted
  ExitStatus status;
  std::wstring file = L"C:\\fw.bin";
  bool opens = true;
  std::wstring user = L"admin";
  std::wstring password = L"pw";
};

// Checks run in the panel's order, and the first failure wins. A missing file is refused even when
// the account is also wrong. The account must be exactly "admin", so "Admin" fails. 32 characters
// is one too many for the password. Type code 950 with otherwise valid inputs gets the ONVIF
// refusal, which for LobbyDome comes before its empty password is checked. On a stream path, an
// empty password is refused as a credentials failure.
TEST(UpgradeCheck, ThePanelsChecksInItsOrder) {
  const Case cases[] = {
      {"no file before anything", Typed(L"950"), L"Please select file!", ExitStatus::kBadInput, L"", false, L"x", L""},
      {"file that does not open", Typed(L"950"), L"Invalid uploading file!", ExitStatus::kBadInput, L"C:\\x", false,
       L"x"},
      {"account", Typed(L"950"), L"Please enter the administrator account!", ExitStatus::kBadInput, L"C:\\fw.bin",
       true, L"Admin"},
      {"password length", Typed(L"950"), L"Enter password no more than 31 character!", ExitStatus::kBadInput,
       L"C:\\fw.bin", true, L"admin", std::wstring(32, L'p')},
      {"ONVIF device", Typed(L"950"), L"Onvif Device does not support to upgrade!!", ExitStatus::kFailure},
      {"ONVIF before the empty password", LobbyDome(), L"Onvif Device does not support to upgrade!!",
       ExitStatus::kFailure, L"C:\\fw.bin", true, L"admin", L""},
      {"empty password on a stream path", Typed(L"300"), L"Password error!", ExitStatus::kRefusedCredentials,
       L"C:\\fw.bin", true, L"admin", L""},
      {"Old device", OldDvr(), L"A device found by the Old protocol cannot be upgraded: search without --old",
       ExitStatus::kBadInput},
  };
  for (const Case& c : cases) {
    const UpgradeVerdict v = CheckUpgrade(c.device, c.file, c.opens, c.user, c.password);
    EXPECT_EQ(v.refusal, c.refusal) << c.what;
    EXPECT_EQ(v.status, c.status) << c.what;
  }
}

// Each type code selects one transport. Every transport but the device SDK also needs the
// web-interface check.
TEST(UpgradeCheck, TransportByTypeCodeAndWhoAsksTheWebInterface) {
  const struct {
    const wchar_t* type;
    UpgradeTransportKind kind;
    bool webCheck;
  } cases[] = {
      {L"50", UpgradeTransportKind::kPlainStream, true},
      {L"300", UpgradeTransportKind::kPlainStream, true},
      {L"210", UpgradeTransportKind::kWebTrackedStream, true},
      {L"750", UpgradeTransportKind::kWebTrackedStream, true},
      {L"1000", UpgradeTransportKind::kWebTrackedStream, true},
      {L"260", UpgradeTransportKind::kPingTrackedStream, true},
      {L"150", UpgradeTransportKind::kKel, true},
      {L"550", UpgradeTransportKind::kDeviceSdk, false},
      {L"850", UpgradeTransportKind::kDeviceSdk, false},
  };
  for (const auto& c : cases) {
    const UpgradeVerdict v = CheckUpgrade(Typed(c.type), L"C:\\fw.bin", true, L"admin", L"pw");
    ASSERT_TRUE(v.Accepted()) << c.type;
    EXPECT_EQ(v.transport, c.kind) << c.type;
    EXPECT_EQ(v.needsWebCheck, c.webCheck) << c.type;
  }
  // The device SDK path proves the password by its login: an empty one is
  // the library's to refuse.
  EXPECT_TRUE(CheckUpgrade(Typed(L"550"), L"C:\\fw.bin", true, L"admin", L"").Accepted());
}

}  // namespace
}  // namespace tessaly::cli
