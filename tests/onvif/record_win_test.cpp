// The device record as the program reads it: every field at its place, texts
// in the ANSI code page cut to whole characters inside their fields, and the
// new parameters read back without running past a field's end.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devlibs/onvif/platform_win.h"
#include "devlibs/onvif/record_win.h"

namespace tessaly::onvif {
namespace {

TEST(OnvifRecord, FactsLandInTheirFields) {
  DeviceFacts facts;
  facts.typeCode = 910;
  facts.name = std::string(100, 'n');
  facts.ip = "192.168.1.64";
  facts.mask = "255.255.255.0";
  facts.gateway = "192.168.1.1";
  facts.dns = "192.168.1.53";
  facts.mac = "001A2B3C4D5E";
  facts.port = 8000;
  facts.channels = 16;
  facts.dhcp = true;
  OnvifDeviceInfo record;
  std::memset(&record, 0xCC, sizeof record);
  FillRecord(facts, record);
  EXPECT_EQ(record.nDeviceType, 910);
  EXPECT_EQ(std::string(record.szDeviceName), std::string(63, 'n')) << "cut, with its terminator";
  EXPECT_STREQ(record.szIp, "192.168.1.64");
  EXPECT_STREQ(record.szNetmask, "255.255.255.0");
  EXPECT_STREQ(record.szGateway, "192.168.1.1");
  EXPECT_STREQ(record.szDns, "192.168.1.53");
  EXPECT_STREQ(record.szMac, "001A2B3C4D5E");
  EXPECT_EQ(record.nPort, 8000);
  EXPECT_EQ(record.nChannels, 16);
  EXPECT_EQ(record.byDhcp, 1);
  for (std::uint8_t b : record.byReserved136) ASSERT_EQ(b, 0) << "reserved bytes are zero";
}

TEST(OnvifRecord, Utf8BecomesAnsiInWholeCharacters) {
  char field[8];
  // "Caf\u00e9" is representable in the usual Western code pages; the
  // Japanese text is not and becomes the default character, never a torn
  // byte sequence.
  Utf8ToAnsiField("Caf\xC3\xA9", field, sizeof field);
  EXPECT_EQ(AnsiFieldToUtf8(field, sizeof field), "Caf\xC3\xA9");
  Utf8ToAnsiField("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5", field,
                  sizeof field);
  EXPECT_LT(std::strlen(field), sizeof field);
}

// A device's name of a megabyte (from its answer, or a datagram's name
// scope) is cut to the field before it is converted: a conversion of the
// whole text for each character dropped took minutes.
TEST(OnvifRecord, AHugeNameIsCutInTimeWithTheField) {
  const std::string name = "Gate " + std::string(1024 * 1024, 'x');
  char field[64];
  Utf8ToAnsiField(name, field, sizeof field);
  EXPECT_EQ(std::string(field), name.substr(0, 63));
}

TEST(OnvifRecord, NewSettingsReadWithinTheirFields) {
  OnvifDeviceInfo params{};
  std::memcpy(params.szMac, "00:1A:2B:3C:4D:5E", sizeof params.szMac);  // 16 bytes, no terminator
  std::strcpy(params.szIp, "10.1.2.3");
  std::strcpy(params.szNetmask, "255.255.0.0");
  std::strcpy(params.szGateway, "10.1.0.1");
  params.nPort = 8080;
  params.byDhcp = 2;
  NetworkSettings settings;
  ASSERT_TRUE(ReadNewSettings(params, settings));
  EXPECT_FALSE(settings.dhcp) << "only 1 means DHCP";
  EXPECT_EQ(settings.address, "10.1.2.3");
  EXPECT_EQ(settings.prefixLength, 16);
  EXPECT_EQ(settings.gateway, "10.1.0.1");
  EXPECT_EQ(settings.httpPort, 8080);
  EXPECT_EQ(settings.mac, "") << "a MAC cut by its field is no MAC";

  std::memset(params.szIp, '1', sizeof params.szIp);
  EXPECT_FALSE(ReadNewSettings(params, settings));

  // The mask the program lets through when the row gave none.
  std::strcpy(params.szIp, "10.1.2.3");
  std::strcpy(params.szNetmask, "0.0.0.0");
  ASSERT_TRUE(ReadNewSettings(params, settings));
  EXPECT_EQ(settings.prefixLength, 0) << "the device keeps its own";
}

}  // namespace
}  // namespace tessaly::onvif
