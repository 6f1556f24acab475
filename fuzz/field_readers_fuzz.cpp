// Fuzzes the readers of texts a device or a user chose: the MAC text of a
// modify request, the port and type-code fields, the dotted addresses of the
// checks and of the list's sort keys, and the double-click web address. The
// first byte picks where the input splits into two texts; each reader gets
// the first one (and the web address both). Beyond memory safety: what a
// reader writes back out reads in again to the same value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/byte_io.h"
#include "core/dotted_address.h"
#include "core/field_integer.h"
#include "discovery/device_web_address.h"
#include "netconfig/modify_request.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::wstring Wide(std::string_view text) {
  std::wstring wide;
  for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = data[0] < all.size() ? data[0] : all.size();
  const std::string_view first = all.substr(0, split);
  const std::string_view second = all.substr(split);

  const std::array<std::uint8_t, 6> mac = MacBytesFromText(first);
  char macText[18];
  std::snprintf(macText, sizeof macText, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
  Check(MacBytesFromText(macText) == mac);

  ReadFieldInteger(Wide(first));

  const std::uint32_t address = DottedTextToAddress(first);
  Check(DottedTextToAddress(DottedText(address)) == address);
  const std::uint32_t sortKey = DottedToNumber(Wide(first));
  Check(DottedToNumber(Wide(DottedText(sortKey))) == sortKey);

  const std::optional<std::wstring> web = DeviceWebAddress(Wide(first), Wide(second));
  if (web) {
    // Only digits, dots and one colon after the scheme, and it reads back
    // to itself.
    const std::wstring rest = web->substr(7);
    Check(web->compare(0, 7, L"http://") == 0);
    const std::size_t colon = rest.find(L':');
    Check(colon != std::wstring::npos && rest.find(L':', colon + 1) == std::wstring::npos);
    for (wchar_t c : rest) Check((c >= L'0' && c <= L'9') || c == L'.' || c == L':');
    Check(DeviceWebAddress(rest.substr(0, colon), rest.substr(colon + 1)) == web);
  }
  return 0;
}
