// The search result for scripts: JSON and CSV with the fields of
// ListingFields() under their stable names (docs/cli.md).
#pragma once

#include <string>
#include <vector>

#include "cli/device_record.h"

namespace tessaly::cli {

// {"devices": [ ... ]}, one object per line, every field present in the
// fixed order. Numbers (index, ports, channels, type_code) are JSON numbers,
// dhcp is true or false; a field the device's layout has no column for is
// null, and so is a number field whose text is no decimal integer.
std::string FormatDevicesJson(const std::vector<ConsoleDevice>& devices);

// A header row of the field names, then one record per device; dhcp is "on"
// or "off" (the values the plan file takes), fields without a column are
// empty. UTF-8 without byte order mark, CRLF line ends.
std::string FormatDevicesCsv(const std::vector<ConsoleDevice>& devices);

}  // namespace tessaly::cli
