// The address a double click on a device row hands to the shell:
// "http://<ip>:<port>" from the row's IP address and HTTP port texts. Both
// come from a device's answer, so only a dotted IPv4 address and a port
// number may go into it: anything else could make the shell open a file, a
// program or another scheme.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// The address for `ip` and `port` when `ip` is four decimal numbers of 0 to
// 255 (one to three digits each) joined by dots and `port` a decimal number
// of 1 to 65535 (one to five digits), with nothing before, between or after;
// written from the numbers read, so "010.1.2.3" gives "http://10.1.2.3:80".
// Nothing for any other text.
std::optional<std::wstring> DeviceWebAddress(std::wstring_view ip, std::wstring_view port);

}  // namespace tessaly
