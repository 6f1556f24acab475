// The search result in its three formats, golden texts written from the
// documented field names and layouts: one device of each protocol.
#include "cli/device_listing.h"

#include <gtest/gtest.h>

#include "cli/device_table.h"
#include "tests/cli/cli_test_devices.h"

namespace tessaly::cli {
namespace {

using namespace testing_devices;

// These are the three New-layout rows, which the table tests pass with ListLayout::New.
std::vector<ConsoleDevice> NewLayoutDevices() { return {FrontDoor(), BackYard(), LobbyDome()}; }

TEST(DeviceListing, JsonHasEveryFieldTypedAndNullWhereTheLayoutHasNoColumn) {
  // Fields come in a fixed order, one device per line. Numbers are unquoted, dhcp is a boolean
  // from Open or Close, the MAC is kept as reported and the protocol is a lower-case name. The Old
  // row is null where its layout has no column. Each index is the row's own, so OldDvr repeats 1.
  // BackYard's found_at is 1.5 seconds after FrontDoor's and LobbyDome's one minute after.
  const std::string expected =
      "{\"devices\": [\n"
      "  {\"index\": 1, \"model\": \"IPCAMERA\", \"name\": \"Front Door\", \"firmware\": \"V5.1.30.5 build 241001\", "
      "\"ip\": \"192.168.1.64\", \"netmask\": \"255.255.255.0\", \"gateway\": \"192.168.1.1\", \"dns\": "
      "\"192.168.1.1\", \"mac\": \"00:1A:2B:3C:4D:5E\", \"http_port\": 80, \"rtsp_port\": 554, \"channels\": 1, "
      "\"dhcp\": false, \"type_code\": 300, \"protocol\": \"new\", \"found_at\": \"2023-11-14T22:13:20.123Z\"},\n"
      "  {\"index\": 2, \"model\": \"NVR\", \"name\": \"Back \\\"Yard\\\", Gate\", \"firmware\": \"V2.0\", "
      "\"ip\": \"192.168.1.70\", \"netmask\": \"255.255.255.0\", \"gateway\": \"192.168.1.1\", \"dns\": \"8.8.8.8\", "
      "\"mac\": \"00-1a-2b-3c-4d-70\", \"http_port\": 8080, \"rtsp_port\": 8080, \"channels\": 16, \"dhcp\": true, "
      "\"type_code\": 600, \"protocol\": \"new_extended\", \"found_at\": \"2023-11-14T22:13:21.623Z\"},\n"
      "  {\"index\": 3, \"model\": \"\", \"name\": \"Lobby Dome\", \"firmware\": \"\", \"ip\": \"192.168.1.66\", "
      "\"netmask\": \"255.255.255.0\", \"gateway\": \"192.168.1.1\", \"dns\": \"192.168.1.1\", \"mac\": "
      "\"001A2B3C4D66\", \"http_port\": 80, \"rtsp_port\": 80, \"channels\": 1, \"dhcp\": false, \"type_code\": 950, "
      "\"protocol\": \"onvif\", \"found_at\": \"2023-11-14T22:14:20.123Z\"},\n"
      "  {\"index\": 1, \"model\": \"DVR\", \"name\": \"Old DVR\", \"firmware\": null, \"ip\": \"10.0.0.5\", "
      "\"netmask\": \"255.0.0.0\", \"gateway\": null, \"dns\": null, \"mac\": \"00:1A:2B:3C:4D:05\", \"http_port\": "
      "80, \"rtsp_port\": 554, \"channels\": 4, \"dhcp\": null, \"type_code\": null, \"protocol\": \"old\", "
      "\"found_at\": \"2023-11-14T22:13:20.123Z\"}\n"
      "]}\n";
  EXPECT_EQ(FormatDevicesJson({FrontDoor(), BackYard(), LobbyDome(), OldDvr()}), expected);
  // An empty list still yields the object with an empty array and a final newline.
  EXPECT_EQ(FormatDevicesJson({}), "{\"devices\": []}\n");
}

TEST(DeviceListing, JsonNumbersThatAreNotNumbersBecomeNullAndNamesStayExact) {
  // This FrontDoor copy has an empty port, a type code that is not a number, and a name with
  // non-ASCII characters, a newline, a tab and quotes.
  ConsoleDevice odd = FrontDoor();
  odd.fields.httpPort = L"";
  odd.fields.typeCode = L"3x";
  odd.fields.name = L"Caf\u00E9\n\u524D\u95E8\t\"1\"";
  const std::string json = FormatDevicesJson({odd});
  // Texts that do not read as whole numbers become null rather than 0 or a quoted string.
  EXPECT_NE(json.find("\"http_port\": null"), std::string::npos);
  EXPECT_NE(json.find("\"type_code\": null"), std::string::npos);
  EXPECT_NE(json.find("\"name\": \"Caf\xC3\xA9\\n\xE5\x89\x8D\xE9\x97\xA8\\t\\\"1\\\"\""), std::string::npos);
}

TEST(DeviceListing, CsvWithHeaderQuotingAndOnOff) {
  // The header names the same fields as the JSON and lines end in CRLF. A field holding a comma or
  // quote is quoted with inner quotes doubled, as BackYard's name shows. dhcp is on or off, and
  // the Old row's missing columns are empty.
  const std::string expected =
      "index,model,name,firmware,ip,netmask,gateway,dns,mac,http_port,rtsp_port,channels,dhcp,type_code,protocol,"
      "found_at\r\n"
      "1,IPCAMERA,Front Door,V5.1.30.5 build 241001,192.168.1.64,255.255.255.0,192.168.1.1,192.168.1.1,"
      "00:1A:2B:3C:4D:5E,80,554,1,off,300,new,2023-11-14T22:13:20.123Z\r\n"
      "2,NVR,\"Back \"\"Yard\"\", Gate\",V2.0,192.168.1.70,255.255.255.0,192.168.1.1,8.8.8.8,00-1a-2b-3c-4d-70,"
      "8080,8080,16,on,600,new_extended,2023-11-14T22:13:21.623Z\r\n"
      "3,,Lobby Dome,,192.168.1.66,255.255.255.0,192.168.1.1,192.168.1.1,001A2B3C4D66,80,80,1,off,950,onvif,"
      "2023-11-14T22:14:20.123Z\r\n"
      "1,DVR,Old DVR,,10.0.0.5,255.0.0.0,,,00:1A:2B:3C:4D:05,80,554,4,,,old,2023-11-14T22:13:20.123Z\r\n";
  EXPECT_EQ(FormatDevicesCsv({FrontDoor(), BackYard(), LobbyDome(), OldDvr()}), expected);
}

TEST(DeviceTable, EveryWindowColumnWhenWidthIsUnlimited) {
  // Width 0 means no limit, so all 15 columns appear. Each column is as wide as its longest text,
  // columns are two spaces apart, and numbers are right-aligned. The DHCP column keeps the row's
  // Open and Close text.
  const std::string expected =
      "Index  Model     Device Name        Firmware Version        IP address    Subnet Mask    GateWay      DNS      "
      "    MAC                HTTP Port  RTSP Port  Channels  DHCP Enable  Type  Protocol\n"
      "-----  --------  -----------------  ----------------------  ------------  -------------  -----------  "
      "-----------  -----------------  ---------  ---------  --------  -----------  ----  ------------\n"
      "    1  IPCAMERA  Front Door         V5.1.30.5 build 241001  192.168.1.64  255.255.255.0  192.168.1.1  "
      "192.168.1.1  00:1A:2B:3C:4D:5E         80        554         1  Close         300  new\n"
      "    2  NVR       Back \"Yard\", Gate  V2.0                    192.168.1.70  255.255.255.0  192.168.1.1  "
      "8.8.8.8      00-1a-2b-3c-4d-70       8080       8080        16  Open          600  new_extended\n"
      "    3            Lobby Dome                                 192.168.1.66  255.255.255.0  192.168.1.1  "
      "192.168.1.1  001A2B3C4D66              80         80         1  Close         950  onvif\n"
      "3 devices found\n";
  EXPECT_EQ(FormatDeviceTable(NewLayoutDevices(), ListLayout::New, 0), expected);
}

TEST(DeviceTable, EightyColumnsDropTheLeastNeededColumns) {
  // At 80 columns six columns remain and nine are hidden. The kept widths sum to 5+8+17+12+17+9 =
  // 68, plus 10 for the gaps, which makes 78.
  const std::string expected =
      "Index  Model     Device Name        IP address    MAC                HTTP Port\n"
      "-----  --------  -----------------  ------------  -----------------  ---------\n"
      "    1  IPCAMERA  Front Door         192.168.1.64  00:1A:2B:3C:4D:5E         80\n"
      "    2  NVR       Back \"Yard\", Gate  192.168.1.70  00-1a-2b-3c-4d-70       8080\n"
      "    3            Lobby Dome         192.168.1.66  001A2B3C4D66              80\n"
      "3 devices found\n"
      "(9 columns hidden to fit the terminal; --format json or csv shows all)\n";
  EXPECT_EQ(FormatDeviceTable(NewLayoutDevices(), ListLayout::New, 80), expected);
}

TEST(DeviceTable, NarrowestTerminalKeepsIndexAddressMacAndACutName) {
  // At 20 columns only four columns remain and eleven are hidden. The lines are still 5+8+12+17
  // plus 6 = 48 wide, so these four stay whatever the width. The name is cut to eight columns,
  // seven characters and an ellipsis.
  const std::string expected =
      "Index  Device \u2026  IP address    MAC\n"
      "-----  --------  ------------  -----------------\n"
      "    1  Front D\u2026  192.168.1.64  00:1A:2B:3C:4D:5E\n"
      "    2  Back \"Y\u2026  192.168.1.70  00-1a-2b-3c-4d-70\n"
      "    3  Lobby D\u2026  192.168.1.66  001A2B3C4D66\n"
      "3 devices found\n"
      "(11 columns hidden to fit the terminal; --format json or csv shows all)\n";
  EXPECT_EQ(FormatDeviceTable(NewLayoutDevices(), ListLayout::New, 20), expected);
}

TEST(DeviceTable, OldLayoutAndWideCharacters) {
  // The Old layout has ten columns. The two wide characters fill four of the eleven columns of
  // "Device Name", leaving seven spaces of padding.
  ConsoleDevice dvr = OldDvr();
  dvr.fields.name = L"\u524D\u95E8";  // four terminal columns
  const std::string expected =
      "Index  Model  Device Name  IP address  Subnet Mask  MAC                HTTP Port  RTSP Port  Channels  "
      "Protocol\n"
      "-----  -----  -----------  ----------  -----------  -----------------  ---------  ---------  --------  "
      "--------\n"
      "    1  DVR    \xE5\x89\x8D\xE9\x97\xA8         10.0.0.5    255.0.0.0    00:1A:2B:3C:4D:05         80        "
      "554         4  old\n"
      "1 device found\n";
  EXPECT_EQ(FormatDeviceTable({dvr}, ListLayout::Old, 0), expected);
  // An empty list still prints the header.
  EXPECT_EQ(FormatDeviceTable({}, ListLayout::New, 0).substr(0, 6), "Index ");
}

}  // namespace
}  // namespace tessaly::cli
