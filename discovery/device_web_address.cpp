// The double-click web address of a device row.
#include "discovery/device_web_address.h"

#include <cstddef>

namespace tessaly {

namespace {

// Reads one to `maxDigits` decimal digits at `pos` and moves past them.
std::optional<unsigned> ReadNumber(std::wstring_view text, std::size_t& pos, std::size_t maxDigits) {
  unsigned value = 0;
  std::size_t digits = 0;
  while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9' && digits < maxDigits) {
    value = value * 10 + static_cast<unsigned>(text[pos] - L'0');
    ++pos;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::wstring> DeviceWebAddress(std::wstring_view ip, std::wstring_view port) {
  std::wstring address = L"http://";
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= ip.size() || ip[pos] != L'.') return std::nullopt;
      ++pos;
      address += L'.';
    }
    const std::optional<unsigned> number = ReadNumber(ip, pos, 3);
    if (!number || *number > 255) return std::nullopt;
    address += std::to_wstring(*number);
  }
  if (pos != ip.size()) return std::nullopt;
  pos = 0;
  const std::optional<unsigned> portNumber = ReadNumber(port, pos, 5);
  if (!portNumber || *portNumber < 1 || *portNumber > 65535 || pos != port.size()) return std::nullopt;
  return address + L":" + std::to_wstring(*portNumber);
}

}  // namespace tessaly
