// The modify checks as tables of cases: account and password rules, the
// address rule, the port rules of each device class and their order, masks,
// segments and the gateway rule.
#include "netconfig/validation.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// In these cases only the exact lowercase "admin" passes; a capital, a trailing space, an empty
// name or a longer name fails with kAdministratorAccount and resets the user name. For "admin",
// passwords up to 31 characters pass, including the empty one, and 32 resets the password.
TEST(CheckAccount, AccountRuleThenPasswordLength) {
  const std::wstring pw31(31, L'x');
  const std::wstring pw32(32, L'x');
  const struct {
    const wchar_t* user;
    std::wstring password;
    ModifyMessage message;
    FieldReset reset;
  } cases[] = {
      {L"admin", L"", ModifyMessage::kNone, FieldReset::kNone},
      {L"admin", pw31, ModifyMessage::kNone, FieldReset::kNone},
      {L"admin", pw32, ModifyMessage::kPasswordTooLong, FieldReset::kPassword},
      {L"Admin", L"1", ModifyMessage::kAdministratorAccount, FieldReset::kUserName},
      {L"admin ", L"1", ModifyMessage::kAdministratorAccount, FieldReset::kUserName},
      {L"", L"1", ModifyMessage::kAdministratorAccount, FieldReset::kUserName},
      {L"administrator", L"1", ModifyMessage::kAdministratorAccount, FieldReset::kUserName},
      // The account rule comes first.
      {L"root", pw32, ModifyMessage::kAdministratorAccount, FieldReset::kUserName},
  };
  for (const auto& c : cases) {
    const ModifyCheck r = CheckAccount(c.user, c.password);
    EXPECT_EQ(r.message, c.message) << c.user << " / " << c.password.size();
    EXPECT_EQ(r.reset, c.reset) << c.user << " / " << c.password.size();
  }
}

// Emptiness is the only failure, so a single space counts as a password.
TEST(CheckPasswordPresence, OnlyTheEmptyPasswordFails) {
  EXPECT_EQ(CheckPasswordPresence(L"").message, ModifyMessage::kPasswordError);
  EXPECT_TRUE(CheckPasswordPresence(L" ").Passed());
}

TEST(AddressRule, OnlyTheLastOctetCounts) {
  const struct {
    std::uint32_t address;
    bool accepted;
  } cases[] = {
      {Ip(192, 168, 1, 0), false},   {Ip(192, 168, 1, 255), false}, {Ip(0, 0, 0, 0), false},
      {Ip(255, 255, 255, 255), false}, {Ip(192, 168, 1, 1), true},  {Ip(192, 168, 1, 254), true},
      {Ip(0, 0, 0, 1), true},        {Ip(255, 255, 255, 1), true},  {Ip(127, 0, 0, 1), true},
      {Ip(224, 0, 0, 1), true},      {Ip(10, 0, 255, 7), true},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressRuleAccepts(c.address), c.accepted) << std::hex << c.address;
}

// The message is kInvalidIp either way; IpFieldOnFailure only decides whether the caller is told
// to restore the original IP field.
TEST(AddressRule, ResetsTheIpFieldOnlyWhereAsked) {
  const ModifyCheck reset = CheckAddress(Ip(192, 168, 1, 0), IpFieldOnFailure::kResetToOriginal);
  EXPECT_EQ(reset.message, ModifyMessage::kInvalidIp);
  EXPECT_EQ(reset.reset, FieldReset::kIpToOriginal);
  const ModifyCheck keep = CheckAddress(Ip(192, 168, 1, 255), IpFieldOnFailure::kKeep);
  EXPECT_EQ(keep.message, ModifyMessage::kInvalidIp);
  EXPECT_EQ(keep.reset, FieldReset::kNone);
  EXPECT_TRUE(CheckAddress(Ip(192, 168, 1, 9), IpFieldOnFailure::kResetToOriginal).Passed());
}

// One port case: model text and device type pick the rule set, the three ports are checked, and
// only the resulting message is compared.
struct PortCase {
  const char* model;
  int type;
  int http;
  int rtsp;
  int mobile;
  ModifyMessage expected;
};

// Deducing N from the array lets each table be passed without stating its length.
template <std::size_t N>
void ExpectPorts(const PortCase (&cases)[N]) {
  for (const PortCase& c : cases) {
    EXPECT_EQ(CheckPorts(c.model, c.type, {c.http, c.rtsp, c.mobile}).message, c.expected)
        << c.model << " " << c.type << ": " << c.http << "/" << c.rtsp << "/" << c.mobile;
  }
}

constexpr ModifyMessage kOk = ModifyMessage::kNone;
constexpr ModifyMessage kRepeated = ModifyMessage::kPortRepeated;
constexpr ModifyMessage kRtsp = ModifyMessage::kRtspPortRange;
constexpr ModifyMessage kHttp = ModifyMessage::kHttpPortRange;

// Below type 500, non-DVR models get every rule. Duplicates among the three ports and the values
// 4000 or 9001 in any field are reported first, then RTSP must be 554 or 1025 to 65534, then HTTP
// must be 80 or 1025 to 65534. The mobile port has no range. For example, 65535/1024/8000 reports
// RTSP before HTTP is looked at.
TEST(CheckPorts, FullRulesForOtherModelsBelow500) {
  const PortCase cases[] = {
      {"IPCAMERA", 300, 80, 554, 8000, kOk},
      {"IPCAMERA", 300, 80, 80, 8000, kRepeated},       // RTSP = HTTP
      {"IPCAMERA", 300, 8000, 554, 8000, kRepeated},    // HTTP = mobile
      {"IPCAMERA", 300, 80, 8000, 8000, kRepeated},     // RTSP = mobile
      {"IPCAMERA", 300, 8080, 4000, 8000, kRepeated},   // 4000 in any field
      {"IPCAMERA", 300, 4000, 554, 8000, kRepeated},
      {"IPCAMERA", 300, 80, 554, 4000, kRepeated},
      {"IPCAMERA", 300, 9001, 554, 8000, kRepeated},    // 9001 in any field
      {"IPCAMERA", 300, 80, 9001, 8000, kRepeated},
      {"IPCAMERA", 300, 80, 554, 9001, kRepeated},
      {"IPCAMERA", 300, 80, 1024, 8000, kRtsp},
      {"IPCAMERA", 300, 65535, 554, 8000, kHttp},
      // RTSP range bounds.
      {"IPCAMERA", 300, 80, 553, 8000, kRtsp},
      {"IPCAMERA", 300, 80, 555, 8000, kRtsp},
      {"IPCAMERA", 300, 80, 1025, 8000, kOk},
      {"IPCAMERA", 300, 80, 65534, 8000, kOk},
      {"IPCAMERA", 300, 80, 65535, 8000, kRtsp},
      {"IPCAMERA", 300, 80, 0, 8000, kRtsp},
      // HTTP range bounds.
      {"IPCAMERA", 300, 79, 554, 8000, kHttp},
      {"IPCAMERA", 300, 81, 554, 8000, kHttp},
      {"IPCAMERA", 300, 1024, 554, 8000, kHttp},
      {"IPCAMERA", 300, 1025, 554, 8000, kOk},
      {"IPCAMERA", 300, 65534, 554, 8000, kOk},
      // The mobile port has no range.
      {"IPCAMERA", 300, 80, 554, 1, kOk},
      // Order: repeated before RTSP range before HTTP range.
      {"IPCAMERA", 300, 65535, 4000, 8000, kRepeated},
      {"IPCAMERA", 300, 65535, 1024, 8000, kRtsp},
      {"IPCAMERA", 499, 80, 1024, 8000, kRtsp},
      // Lower-case letters do not make a DVR.
      {"dvr16", 300, 80, 10, 8000, kRtsp},
  };
  ExpectPorts(cases);
}

// From type 500 duplicates and the values 4000 and 9001 pass; only the HTTP range of 80 or 1025 to
// 65534 is enforced.
TEST(CheckPorts, OtherModelsFrom500OnlyCheckTheHttpRange) {
  const PortCase cases[] = {
      {"IPC", 600, 80, 80, 80, kOk},
      {"IPC", 500, 8080, 4000, 9001, kOk},
      {"IPC", 900, 80, 1, 2, kOk},
      {"IPC", 600, 1024, 554, 8000, kHttp},
      {"IPC", 600, 65535, 554, 8000, kHttp},
      {"IPC", 600, 4000, 554, 8000, kOk},
  };
  ExpectPorts(cases);
}

// For DVR models nothing is checked from type 800. Below that, RTSP is compared only with HTTP and
// has no range, while the 4000/9001 check and the HTTP range still apply. 65535/65535 reports a
// repeat, not the HTTP range, so repeats are checked first here too.
TEST(CheckPorts, DvrModels) {
  const PortCase cases[] = {
      // From type 800 nothing is checked.
      {"DVR16", 850, 0, 0, 0, kOk},
      {"DVR16", 800, 65535, 65535, 4000, kOk},
      // Below 800: RTSP may equal mobile and has no range of its own.
      {"DVR16", 300, 80, 8000, 8000, kOk},
      {"DVR16", 300, 80, 10, 8000, kOk},
      {"DVR16", 799, 80, 80, 8000, kRepeated},
      {"DVR16", 300, 8000, 554, 8000, kRepeated},
      {"DVR16", 300, 80, 4000, 8000, kRepeated},
      {"DVR16", 300, 80, 554, 9001, kRepeated},
      {"DVR16", 300, 81, 554, 8000, kHttp},
      {"DVR16", 600, 65535, 554, 8000, kHttp},
      {"DVR16", 300, 65535, 65535, 8000, kRepeated},
      // "DVR" anywhere in the model text.
      {"NVR-DVR-X", 300, 80, 10, 8000, kOk},
  };
  ExpectPorts(cases);
}

// The class limits are exactly 500 and 800. A negative type or an empty model falls under the full
// rules, and a model containing "DVR" uses the DVR thresholds.
TEST(CheckPorts, DeviceClassBoundaries) {
  EXPECT_EQ(ChoosePortRules("IPC", 499), PortRuleSet::kFull);
  EXPECT_EQ(ChoosePortRules("IPC", 500), PortRuleSet::kHttpRangeOnly);
  EXPECT_EQ(ChoosePortRules("IPC", -1), PortRuleSet::kFull);
  EXPECT_EQ(ChoosePortRules("DVR", 799), PortRuleSet::kDvr);
  EXPECT_EQ(ChoosePortRules("DVR", 800), PortRuleSet::kNone);
  EXPECT_EQ(ChoosePortRules("", 0), PortRuleSet::kFull);
}

TEST(CheckNetmask, OneRunOfOnesFromTheTop) {
  const struct {
    const char* mask;
    bool valid;
  } cases[] = {
      {"255.255.255.0", true},   {"255.255.252.0", true},   {"0.0.0.0", true},  {"255.255.255.255", true},
      {"128.0.0.0", true},       {"255.255.255.254", true}, {"255.255.0.255", false},
      {"255.0.255.0", false},    {"255.255.255.1", false},  {"0.0.0.1", false}, {"127.255.255.255", false},
      {"255.255.253.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckNetmask(c.mask), c.valid) << c.mask;
}

TEST(CheckSameSegment, GatewayAndAddressUnderTheMask) {
  const struct {
    const char* mask;
    const char* address;
    const char* gateway;
    bool same;
  } cases[] = {
      {"255.255.255.0", "192.168.1.20", "192.168.1.1", true},
      {"255.255.255.0", "192.168.1.20", "192.168.2.1", false},
      {"0.0.0.0", "192.168.1.20", "10.9.8.7", true},
      {"255.255.0.0", "10.1.2.3", "10.1.3.1", true},
      {"255.255.255.255", "10.1.2.3", "10.1.2.4", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckSameSegment(c.mask, c.address, c.gateway), c.same) << c.mask << " " << c.address << " " << c.gateway;
  }
}

TEST(GatewayRule, FillsAnEmptyGatewayAndComparesThreeOctets) {
  const GatewayDecision filled = ApplyGatewayRule(Ip(10, 1, 2, 3), 0);
  EXPECT_EQ(filled.action, GatewayDecision::Action::kFilled);
  EXPECT_EQ(filled.gateway, Ip(10, 1, 2, 1));

  // The mask is not used: 10.1.3.1 is asked about even under 255.255.0.0.
  EXPECT_EQ(ApplyGatewayRule(Ip(10, 1, 2, 3), Ip(10, 1, 3, 1)).action, GatewayDecision::Action::kAskConfirmation);
  const GatewayDecision kept = ApplyGatewayRule(Ip(10, 1, 2, 3), Ip(10, 1, 2, 254));
  EXPECT_EQ(kept.action, GatewayDecision::Action::kKeep);
  EXPECT_EQ(kept.gateway, Ip(10, 1, 2, 254));
}

// The texts are compared character for character, spelling and punctuation included; kNone maps to
// an empty string.
TEST(ModifyMessageText, ExactTexts) {
  const struct {
    ModifyMessage message;
    const wchar_t* text;
  } cases[] = {
      {ModifyMessage::kNone, L""},
      {ModifyMessage::kAdministratorAccount, L"Please enter the administrator account!"},
      {ModifyMessage::kPasswordTooLong, L"Enter password no more than 31 character!"},
      {ModifyMessage::kPasswordError, L"Password error!"},
      {ModifyMessage::kInvalidIp, L"Invalid IP address"},
      {ModifyMessage::kPortRepeated, L"The port is repeated!"},
      {ModifyMessage::kRtspPortRange, L"the effective value of RTSP port is 554 or from 1025 to 65534"},
      {ModifyMessage::kHttpPortRange, L"The effective value of HTTP port is 80 or from 1025 to 65534"},
      {ModifyMessage::kInvalidNetmask, L"Invalid Netmask address"},
      {ModifyMessage::kSegmentConfirmation,
       L"IP address and gate way are not in the same network segment! are you sure modify?"},
      {ModifyMessage::kModifySuccess, L"Modify Success"},
      {ModifyMessage::kModifyFailed, L"Modify Failed"},
      {ModifyMessage::kRecvTimeout, L"Recv Timeout!"},
      {ModifyMessage::kRecvError, L"Recv Error!"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::wstring(ModifyMessageText(c.message)), c.text);
}

}  // namespace
}  // namespace tessaly
