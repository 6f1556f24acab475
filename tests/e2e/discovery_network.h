// What the program must list for networks/discovery.json: one entry per
// device that belongs in the list, with its texts column by column as the
// simulator reports it. Keep in step with the JSON file.
#pragma once

#include <string>
#include <vector>

namespace tessaly::e2e {

// Column headings of the two layouts.
inline const std::vector<std::wstring> kNewHeadings = {
    L"Index",       L"Model", L"Device Name", L"Firmware Version", L"IP address", L"Subnet Mask", L"GateWay",
    L"DNS",         L"MAC",   L"HTTP Port",   L"RTSP Port",        L"Channels",   L"DHCP Enable", L"Type"};
inline const std::vector<std::wstring> kOldHeadings = {L"Index",    L"Model",     L"Device Name", L"IP address", L"Subnet Mask",
                                                       L"MAC",      L"HTTP Port", L"RTSP Port",   L"Channels"};

// New layout column numbers.
enum NewColumn {
  kIndex = 0, kModel, kName, kFirmware, kIp, kMask, kGateway, kDns, kMac, kHttpPort, kRtspPort, kChannels, kDhcp, kType
};
// Old layout column numbers (Index and Model as above).
enum OldColumn { kOldName = 2, kOldIp, kOldMask, kOldMac, kOldHttpPort, kOldRtspPort, kOldChannels };

// Columns 1 to 13 of each New-mode row. Left out on purpose: the second
// device reporting MAC ...:99 (10.0.0.51, answers later: duplicate), the
// PRINTER (unknown type), the Old-family devices (they ignore New requests)
// and Cued Camera (it answers only when a test cues it).
inline const std::vector<std::vector<std::wstring>> kNewRows = {
    {L"IPCAMERA", L"Front Door", L"V5.1.30.5 build 241001", L"192.168.1.64", L"255.255.255.0", L"192.168.1.1",
     L"192.168.1.1", L"00:1A:2B:3C:4D:5E", L"80", L"554", L"1", L"Close", L"300"},
    {L"DVR", L"Warehouse DVR", L"V5.1.4.2 build 220901", L"192.168.1.108", L"255.255.255.0", L"192.168.1.1",
     L"8.8.8.8", L"00:1A:2B:3C:4D:70", L"80", L"554", L"16", L"Close", L"650"},
    {L"DECODER", L"Video Wall Decoder", L"V2.3.1 build 231120", L"192.168.1.200", L"255.255.0.0", L"192.168.1.254",
     L"192.168.1.1", L"00:1A:2B:3C:4D:80", L"8000", L"8554", L"9", L"Open", L"800"},
    {L"IPCAMERA", L"Stockroom Bullet", L"V4.0.8 build 230312", L"192.168.0.64", L"255.255.255.0", L"192.168.0.1",
     L"192.168.0.1", L"00:1A:2B:3C:4D:63", L"81", L"555", L"1", L"Close", L"120"},
    {L"NVR", L"Main NVR", L"V4.5.0 build 240301", L"10.0.0.10", L"255.255.255.0", L"10.0.0.1", L"10.0.0.1",
     L"00:1A:2B:3C:4D:90", L"80", L"554", L"32", L"Close", L"700"},
    {L"IPCAMERA", L"Parking PTZ", L"V5.2.4 build 240615", L"10.0.0.21", L"255.255.255.0", L"10.0.0.1", L"10.0.0.1",
     L"00:1A:2B:3C:4D:61", L"8080", L"8080", L"1", L"Close", L"550"},
    {L"IPCAMERA", L"Twin Camera A", L"V5.1.28 build 240720", L"10.0.0.50", L"255.255.255.0", L"10.0.0.1",
     L"10.0.0.1", L"00:1A:2B:3C:4D:99", L"80", L"554", L"4", L"Close", L"300"},
    {L"IPCAMERA", L"Late Camera", L"V5.1.30.5 build 241001", L"10.0.0.60", L"255.255.255.0", L"10.0.0.1",
     L"10.0.0.1", L"00:1A:2B:3C:4D:C0", L"80", L"554", L"1", L"Open", L"300"},
};
// The device that answers 2.5 s after a search, well after the wait dialog.
inline const std::wstring kLateDeviceIp = L"10.0.0.60";
inline const int kNewRowsBeforeLate = 7;
// Holds its answer to a search until the test sends it the cue.
inline const std::wstring kCuedDeviceIp = L"10.0.0.70";

// Columns 1 to 8 of each Old-mode row; the Old PRINTER is left out.
inline const std::vector<std::vector<std::wstring>> kOldRows = {
    {L"IPCAMERA", L"Old Corridor Cam", L"10.0.0.30", L"255.255.255.0", L"00:1A:2B:3C:4D:A0", L"80", L"554", L"1"},
    {L"DVR", L"Old Office DVR", L"10.1.2.77", L"255.255.0.0", L"00:1A:2B:3C:4D:A1", L"8000", L"554", L"8"},
};

// The rows of `expected` and `actual` (which has the Index column first)
// matched by `keyColumn`; returns a description of every difference.
std::vector<std::string> CompareRows(const std::vector<std::vector<std::wstring>>& expected,
                                     const std::vector<std::vector<std::wstring>>& actual, int keyColumn);

}  // namespace tessaly::e2e
