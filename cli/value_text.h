// Readers of the values a person types on the command line or in a plan
// file: MAC addresses in the forms devices report, dotted IPv4 addresses,
// ports, on/off switches and counts. Each is strict: a value is either read
// whole or refused with a short reason.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::cli {

using MacBytes = std::array<std::uint8_t, 6>;

// Six bytes of hex digits (either case) as "00:1A:2B:3C:4D:5E",
// "00-1A-2B-3C-4D-5E" (two digits per byte) or "001A2B3C4D5E". Surrounding
// blanks are allowed; anything else refuses.
std::optional<MacBytes> ParseMac(std::wstring_view text);

// The canonical form "00:1A:2B:3C:4D:5E".
std::wstring MacText(const MacBytes& mac);

// Exactly four decimal numbers 0 to 255 joined by points, as an IP address
// control takes them; surrounding blanks allowed, at most three digits each.
// Host order, first number most significant.
std::optional<std::uint32_t> ParseIpv4(std::wstring_view text);
std::wstring Ipv4Text(std::uint32_t address);

// A decimal number from `min` to `max` inclusive, nothing else but
// surrounding blanks.
std::optional<int> ParseBoundedInt(std::wstring_view text, int min, int max);

// A TCP port: 1 to 65535.
std::optional<int> ParsePort(std::wstring_view text);

// "on" or "off" (any case).
std::optional<bool> ParseOnOff(std::wstring_view text);
const wchar_t* OnOffText(bool on);

// `text` without leading and trailing blanks (space and tab).
std::wstring_view TrimBlanks(std::wstring_view text);

}  // namespace tessaly::cli
