// The search result for people: the window's columns as an aligned text
// table that fits the terminal it is printed on.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/device_record.h"

namespace tessaly::cli {

// A terminal narrower than this still gets the three columns that are never
// dropped (Index, IP address, MAC); its lines then wrap.
constexpr std::size_t kNarrowestTable = 40;

// The table of `devices` with the columns of `layout` (the window's
// headings) plus Protocol, numbers right-aligned, two blanks between
// columns, a rule under the headings, then "N devices found". With a
// `width` (terminal columns; 0 = unlimited, as for a pipe) columns are
// dropped, least needed first (Firmware Version, DNS, GateWay, Channels,
// Protocol, RTSP Port, Type, Subnet Mask, DHCP Enable, Model, HTTP Port),
// until the table fits; then the Device Name column is cut (ending in "…").
// A last line counts the dropped columns. Index, IP address, MAC and a
// cut Device Name always stay. UTF-8, LF line ends.
std::string FormatDeviceTable(const std::vector<ConsoleDevice>& devices, ListLayout layout, std::size_t width);

}  // namespace tessaly::cli
