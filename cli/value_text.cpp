// Strict readers of typed values.
#include "cli/value_text.h"

namespace tessaly::cli {

namespace {

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::wstring_view TrimBlanks(std::wstring_view text) {
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.remove_suffix(1);
  return text;
}

std::optional<MacBytes> ParseMac(std::wstring_view text) {
  text = TrimBlanks(text);
  std::size_t step;
  // Twelve characters mean bare hex; seventeen mean separated pairs, with the separator taken from
  // text[2] and each later separator checked against it. Any other length refuses before indexing,
  // so the loop never reads past the text.
  if (text.size() == 12) {
    step = 2;
  } else if (text.size() == 17 && (text[2] == L':' || text[2] == L'-')) {
    step = 3;
  } else {
    return std::nullopt;
  }
  MacBytes mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) {
    // With step 2 byte i sits at 2i; with step 3 at 3i, skipping the separators: in
    // "00:1A:2B:3C:4D:5E" byte 1 is read from positions 3 and 4.
    const std::size_t at = i * step;
    const int high = HexValue(text[at]);
    const int low = HexValue(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // One separator throughout: "00:1A-2B..." is no form a device reports.
    if (step == 3 && i + 1 < mac.size() && text[at + 2] != text[2]) return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

std::wstring MacText(const MacBytes& mac) {
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring text;
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (i > 0) text.push_back(L':');
    // High nibble first, upper-case digits: ParseMac of "001a2b3c4d5e" comes back out as
    // "00:1A:2B:3C:4D:5E".
    text.push_back(kHex[mac[i] >> 4]);
    text.push_back(kHex[mac[i] & 0xF]);
  }
  return text;
}

std::optional<std::uint32_t> ParseIpv4(std::wstring_view text) {
  text = TrimBlanks(text);
  std::uint32_t address = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != L'.') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    unsigned value = 0;
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < 3) value = value * 10 + (text[pos++] - L'0');
    // An empty part, a value above 255 or a fourth digit refuses: "1234.0.0.0" stops after 123 and
    // fails here instead of splitting the number. Leading zeros pass, so "010" reads as 10.
    if (pos == start || value > 255 || (pos < text.size() && IsDigit(text[pos]))) return std::nullopt;
    address = (address << 8) | value;
  }
  // Anything after the fourth part refuses, such as "1.2.3.4.5".
  if (pos != text.size()) return std::nullopt;
  return address;
}

std::wstring Ipv4Text(std::uint32_t a) {
  return std::to_wstring(a >> 24) + L"." + std::to_wstring((a >> 16) & 0xFF) + L"." + std::to_wstring((a >> 8) & 0xFF) +
         L"." + std::to_wstring(a & 0xFF);
}

std::optional<int> ParseBoundedInt(std::wstring_view text, int min, int max) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (wchar_t c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - L'0');
    // Checked after every digit, so a long digit string stops as soon as it passes max and the
    // long long cannot overflow; a sign or an inner blank is no digit and refuses.
    if (value > max) return std::nullopt;
  }
  // min is checked only once the whole number is read: "0" as a port reads as 0 and refuses here.
  if (value < min) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<int> ParsePort(std::wstring_view text) { return ParseBoundedInt(text, 1, 65535); }

std::optional<bool> ParseOnOff(std::wstring_view text) {
  text = TrimBlanks(text);
  // Case folding covers ASCII letters only, so "ON" and "Off" match.
  if (EqualsIgnoringAsciiCase(text, L"on")) return true;
  if (EqualsIgnoringAsciiCase(text, L"off")) return false;
  return std::nullopt;
}

const wchar_t* OnOffText(bool on) { return on ? L"on" : L"off"; }

}  // namespace tessaly::cli
