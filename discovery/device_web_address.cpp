// The double-click web address of a device row.
#include "discovery/device_web_address.h"

#include <cstddef>

#include "core/byte_io.h"
#include "core/dotted_address.h"

namespace tessaly {

namespace {

// One to five decimal digits and nothing else, 1 to 65535.
std::optional<unsigned> ReadPort(std::wstring_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::wstring> DeviceWebAddress(std::wstring_view ip, std::wstring_view port) {
  std::uint32_t address = 0;
  if (!ParseDottedAddress(ip, address)) return std::nullopt;
  const std::optional<unsigned> portNumber = ReadPort(port);
  if (!portNumber) return std::nullopt;
  const std::string dotted = DottedText(address);
  return L"http://" + std::wstring(dotted.begin(), dotted.end()) + L":" + std::to_wstring(*portNumber);
}

}  // namespace tessaly
