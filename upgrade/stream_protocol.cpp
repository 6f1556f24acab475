// The firmware stream's texts and bytes.
#include "upgrade/stream_protocol.h"

#include <climits>
#include <cstdio>

namespace tessaly {

bool SendsLengthField(StreamKind kind) { return kind != StreamKind::kPlain; }

std::string UpgradeCommandText(std::uint64_t packageLength) {
  // Only the low 32 bits are printed: a length of 2^32 + 5 gives "@5@".
  return "CMD:UPGRADE MCTP/1.0 CS\n@" + std::to_string(static_cast<std::uint32_t>(packageLength)) + "@\nEND\n";
}

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int HexPairToByte(char high, char low) {
  const int h = HexDigitValue(high);
  const int l = HexDigitValue(low);
  if (h < 0 || l < 0) return -1;
  return h * 16 + l;
}

// 0x12345678 becomes 0x78563412, prints as "78563412" and goes out as 78 56 34 12.
std::array<std::uint8_t, 4> LengthField(std::uint32_t packageLength) {
  // The program runs on a little-endian machine, where network byte order
  // is the byte-swapped value; its hex text therefore reads the length's
  // bytes from the least significant one.
  const std::uint32_t networkOrder = ((packageLength & 0xFFu) << 24) | ((packageLength & 0xFF00u) << 8) |
                                     ((packageLength >> 8) & 0xFF00u) | (packageLength >> 24);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(networkOrder));
  std::array<std::uint8_t, 4> field{};
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The digits come from "%08x", so each pair is valid hex and never gives -1.
    field[i] = static_cast<std::uint8_t>(HexPairToByte(hex[2 * i], hex[2 * i + 1]));
  }
  return field;
}

int UploadProgress(std::uint64_t sent, std::uint64_t length) {
  if (length == 0) return 0;
  // Half the percentage: 640 of 1280 bytes is 50 percent, shown as 25; the whole package shows 50.
  return static_cast<int>((sent * 100 / length) / 2);
}

int PlainFinalReplyResult(const std::uint8_t* reply, std::size_t size) {
  std::size_t at = 0;
  while (at < size && reply[at] != '@') ++at;
  if (at == size) return kStreamBadFinalReply;
  std::size_t pos = at + 1;
  while (pos < size && (reply[pos] == ' ' || (reply[pos] >= '\t' && reply[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < size && (reply[pos] == '+' || reply[pos] == '-')) negative = reply[pos++] == '-';
  long long value = 0;
  for (; pos < size && reply[pos] >= '0' && reply[pos] <= '9'; ++pos) {
    // Accumulation stops once the value passes INT_MAX + 1, so long long cannot overflow. The
    // clamps below then turn "-2147483648" into INT_MIN and any larger number into INT_MAX.
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (reply[pos] - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace tessaly
