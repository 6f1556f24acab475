// Found devices shared by the console tests: one of each protocol, made from
// row texts as the search engine reports them.
#pragma once

#include "cli/device_record.h"

namespace tessaly::cli::testing_devices {

// 2023-11-14T22:13:20.123Z
constexpr std::int64_t kFoundAt = 1700000000123;

inline ConsoleDevice FrontDoor() {  // SearchReply, type 300: the web-checked UDP path
  return DeviceFromRow({L"1", L"IPCAMERA", L"Front Door", L"V5.1.30.5 build 241001", L"192.168.1.64", L"255.255.255.0",
                        L"192.168.1.1", L"192.168.1.1", L"00:1A:2B:3C:4D:5E", L"80", L"554", L"1", L"Close", L"300"},
                       DeviceProtocol::kNew, kFoundAt);
}

inline ConsoleDevice BackYard() {  // SearchReplyEx, type 600: enciphered UDP path, RTSP follows HTTP
  return DeviceFromRow({L"2", L"NVR", L"Back \"Yard\", Gate", L"V2.0", L"192.168.1.70", L"255.255.255.0",
                        L"192.168.1.1", L"8.8.8.8", L"00-1a-2b-3c-4d-70", L"8080", L"8080", L"16", L"Open", L"600"},
                       DeviceProtocol::kNewExtended, kFoundAt + 1500);
}

inline ConsoleDevice LobbyDome() {  // ONVIF, type 950
  return DeviceFromRow({L"3", L"", L"Lobby Dome", L"", L"192.168.1.66", L"255.255.255.0", L"192.168.1.1",
                        L"192.168.1.1", L"001A2B3C4D66", L"80", L"80", L"1", L"Close", L"950"},
                       DeviceProtocol::kOnvif, kFoundAt + 60000);
}

inline ConsoleDevice OldDvr() {  // SearchReplyOld: the Old layout's 9 columns
  return DeviceFromRow({L"1", L"DVR", L"Old DVR", L"10.0.0.5", L"255.0.0.0", L"00:1A:2B:3C:4D:05", L"80", L"554", L"4"},
                       DeviceProtocol::kOld, kFoundAt);
}

}  // namespace tessaly::cli::testing_devices
