// Typed values from typed text: MACs in the forms devices report, strict
// dotted addresses, ports and switches; finding a device by either.
#include "cli/value_text.h"

#include <gtest/gtest.h>

#include "cli/device_record.h"
#include "tests/cli/cli_test_devices.h"

namespace tessaly::cli {
namespace {

// Accepted forms: colons or dashes between two-digit groups, or 12 bare hex digits, in either
// case, with surrounding whitespace ignored. Mixed separators, dots, one-digit groups, a trailing
// separator, a sign and any count other than six bytes are refused.
TEST(ValueText, MacForms) {
  const MacBytes expected = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  for (const wchar_t* text : {L"00:1A:2B:3C:4D:5E", L"00:1a:2b:3c:4d:5e", L"00-1A-2B-3C-4D-5E", L"001A2B3C4D5E",
                              L"001a2b3c4d5e", L"  00:1A:2B:3C:4D:5E\t"}) {
    EXPECT_EQ(ParseMac(text), expected) << text;
  }
  for (const wchar_t* text :
       {L"", L"00:1A:2B:3C:4D", L"00:1A:2B:3C:4D:5E:6F", L"00:1A-2B:3C:4D:5E", L"00.1A.2B.3C.4D.5E",
        L"0:1A:2B:3C:4D:5E", L"00:1A:2B:3C:4D:5G", L"001A2B3C4D5", L"+01A2B3C4D5E", L"00:1A:2B:3C:4D:5E:"}) {
    EXPECT_FALSE(ParseMac(text).has_value()) << text;
  }
  // MAC text is always uppercase with colons, whatever form was parsed.
  EXPECT_EQ(MacText({0xAB, 0xCD, 0xEF, 0x01, 0x02, 0xFF}), L"AB:CD:EF:01:02:FF");
}

TEST(ValueText, DottedAddresses) {
  EXPECT_EQ(ParseIpv4(L"192.168.1.64"), 0xC0A80140u);
  EXPECT_EQ(ParseIpv4(L"0.0.0.0"), 0u);
  EXPECT_EQ(ParseIpv4(L"255.255.255.255"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseIpv4(L" 10.0.0.1 "), 0x0A000001u);
  for (const wchar_t* text : {L"", L"10.0.0", L"10.0.0.1.2", L"10.0.0.256", L"10.0.0.-1", L"10..0.1", L"10.0.0.1x",
                              L"0010.0.0.1", L"1e1.0.0.1", L"10.0.0. 1", L"+10.0.0.1"}) {
    EXPECT_FALSE(ParseIpv4(text).has_value()) << text;
  }
  EXPECT_EQ(Ipv4Text(0xC0A80140u), L"192.168.1.64");
}

// Ports range from 1 to 65535, digits only. A number too large for any integer is refused rather
// than wrapped. Switches take on or off in any case; "1" and "open" are not accepted.
TEST(ValueText, PortsCountsAndSwitches) {
  EXPECT_EQ(ParsePort(L"1"), 1);
  EXPECT_EQ(ParsePort(L"65535"), 65535);
  for (const wchar_t* text : {L"0", L"65536", L"-80", L"+80", L"80a", L"", L"99999999999999999999"}) {
    EXPECT_FALSE(ParsePort(text).has_value()) << text;
  }
  EXPECT_EQ(ParseOnOff(L"On"), true);
  EXPECT_EQ(ParseOnOff(L"off"), false);
  EXPECT_FALSE(ParseOnOff(L"1").has_value());
  EXPECT_FALSE(ParseOnOff(L"open").has_value());
}

TEST(DeviceRecord, ProtocolAndLayoutOfEachFinder) {
  // Each finder maps to its own protocol.
  EXPECT_EQ(ProtocolFoundBy(FoundBy::kOld), DeviceProtocol::kOld);
  EXPECT_EQ(ProtocolFoundBy(FoundBy::kPrimary), DeviceProtocol::kNew);
  EXPECT_EQ(ProtocolFoundBy(FoundBy::kExtended), DeviceProtocol::kNewExtended);
  EXPECT_EQ(ProtocolFoundBy(FoundBy::kOnvif), DeviceProtocol::kOnvif);
  // Only the Old protocol lists devices in the Old layout.
  EXPECT_EQ(LayoutOf(DeviceProtocol::kOld), ListLayout::Old);
  for (DeviceProtocol p : {DeviceProtocol::kNew, DeviceProtocol::kNewExtended, DeviceProtocol::kOnvif}) {
    EXPECT_EQ(LayoutOf(p), ListLayout::New);
  }
  // A short row reads its missing columns as empty.
  const ConsoleDevice shortRow = DeviceFromRow({L"7", L"DVR"}, DeviceProtocol::kOld, 0);
  EXPECT_EQ(shortRow.index, L"7");
  EXPECT_EQ(shortRow.fields.typeText, L"DVR");
  EXPECT_EQ(shortRow.fields.channels, L"");
}

// A selector is either a MAC, in any form ParseMac accepts, or a dotted address. A device matches
// by the parsed value, not by its text.
TEST(ValueText, FindDeviceByMacInAnyFormOrByAddress) {
  using namespace testing_devices;
  const std::vector<ConsoleDevice> devices = {FrontDoor(), BackYard(), LobbyDome()};
  // The selector's form need not match the form the device reported.
  const struct {
    const wchar_t* selector;
    const wchar_t* name;
  } cases[] = {
      {L"001a2b3c4d5e", L"Front Door"},      {L"00:1A:2B:3C:4D:70", L"Back \"Yard\", Gate"},
      {L"00-1A-2B-3C-4D-66", L"Lobby Dome"}, {L"192.168.1.66", L"Lobby Dome"},
      {L"192.168.1.64", L"Front Door"},
  };
  for (const auto& c : cases) {
    const std::optional<DeviceSelector> selector = ParseDeviceSelector(c.selector);
    ASSERT_TRUE(selector.has_value()) << c.selector;
    const ConsoleDevice* found = FindDevice(devices, *selector);
    ASSERT_NE(found, nullptr) << c.selector;
    EXPECT_EQ(found->fields.name, c.name);
  }
  // An address or MAC that no listed device has yields nullptr.
  EXPECT_EQ(FindDevice(devices, *ParseDeviceSelector(L"192.168.1.65")), nullptr);
  EXPECT_EQ(FindDevice(devices, *ParseDeviceSelector(L"00:1A:2B:3C:4D:5F")), nullptr);
  // A MAC selector prints in the canonical colon form, and an address prints as dotted text.
  EXPECT_EQ(SelectorText(*ParseDeviceSelector(L"001a2b3c4d5e")), L"00:1A:2B:3C:4D:5E");
  EXPECT_EQ(SelectorText(*ParseDeviceSelector(L"10.0.0.5")), L"10.0.0.5");
}

}  // namespace
}  // namespace tessaly::cli
