// Offset tables of the three search replies and the decoding shared by all.
#include "discovery/search_reply.h"

#include <array>
#include <cstdint>
#include <limits>

#include "core/byte_io.h"

namespace tessaly {

namespace {

constexpr std::size_t kAbsent = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kMaxForcedZeros = 8;

// Where each field of one reply kind sits; kAbsent where the kind has none.
struct ReplyLayout {
  std::size_t typeText;
  std::size_t rawMac;   // six bytes
  std::size_t macText;  // text, extended reply only
  std::size_t ip;
  std::size_t netmask;
  std::size_t gateway;
  std::size_t dns;
  std::size_t name;
  std::size_t firmware;
  std::size_t typeCode;  // i32, little-endian
  std::size_t httpPort;  // u32, big-endian
  std::size_t rtspPort;  // u32, big-endian
  std::size_t dhcp;      // u8
  std::size_t channels;  // u8
  // Bytes written to 0 before conversion; the rest of the array is kAbsent.
  std::array<std::size_t, kMaxForcedZeros> forcedZeros;
};

// SearchReplyOld: the subnet mask gets no terminator, so a full mask field
// runs on into the IP address.
constexpr ReplyLayout kOldLayout = {
    13, 23, kAbsent, 60, 30, kAbsent, kAbsent, 90, kAbsent, kAbsent, 156, 160, kAbsent, 164,
    {22, 89, 153, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}};

// SearchReply: the firmware version gets no terminator of its own; 265 and
// 297 bound it inside the unused tail.
constexpr ReplyLayout kPrimaryLayout = {
    13, 23, kAbsent, 30, 46, 62, 78, 94, 158, 224, 228, 232, 248, 249,
    {22, 45, 61, 77, 93, 157, 265, 297}};

// SearchReplyEx: the MAC address travels as text, without a terminator of
// its own.
constexpr ReplyLayout kExtendedLayout = {
    304, kAbsent, 104, 24, 40, 56, 72, 144, 384, 300, 240, 244, 20, 296,
    {39, 55, 71, 87, 207, 313, 511, kAbsent}};

const ReplyLayout& LayoutOf(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Old:
      return kOldLayout;
    case ReplyKind::Primary:
      return kPrimaryLayout;
    case ReplyKind::Extended:
      break;
  }
  return kExtendedLayout;
}

std::wstring ReadMac(ByteReader& reader, const ReplyLayout& layout, const AnsiDecoder& decoder) {
  if (layout.rawMac != kAbsent) return MacText(reader.raw(layout.rawMac, kRawMacSize));
  return decoder.ThreadAnsi(reader.cstring(layout.macText));
}

}  // namespace

std::wstring MacText(std::string_view sixBytes) {
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring text;
  for (std::size_t i = 0; i < sixBytes.size() && i < kRawMacSize; ++i) {
    const auto byte = static_cast<unsigned char>(sixBytes[i]);
    if (i != 0) text.push_back(L':');
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0F]);
  }
  return text;
}

DuplicateKeys ReadDuplicateKeys(const ReplyBlock& reply, const AnsiDecoder& decoder) {
  const ReplyLayout& layout = LayoutOf(reply.kind());
  ByteReader reader(reply.bytes().data(), reply.bytes().size());
  DuplicateKeys keys;
  keys.ip = decoder.ThreadAnsi(reader.cstring(layout.ip));
  if (reply.kind() != ReplyKind::Old) keys.mac = ReadMac(reader, layout, decoder);
  return keys;
}

std::string RawTypeText(const ReplyBlock& reply) {
  ByteReader reader(reply.bytes().data(), reply.bytes().size());
  return reader.cstring(LayoutOf(reply.kind()).typeText);
}

bool IsKnownDeviceType(std::string_view rawTypeText) {
  for (std::string_view type : {"DVR", "IPCAMERA", "DECODER", "NVR"}) {
    if (rawTypeText.find(type) != std::string_view::npos) return true;
  }
  return false;
}

DeviceFields DecodeReplyFields(const ReplyBlock& reply, const AnsiDecoder& decoder) {
  const ReplyLayout& layout = LayoutOf(reply.kind());
  std::vector<std::uint8_t> bytes = reply.bytes();
  for (std::size_t offset : layout.forcedZeros) {
    if (offset < bytes.size()) bytes[offset] = 0;
  }
  ByteReader reader(bytes.data(), bytes.size());
  const auto text = [&](std::size_t offset) {
    return offset == kAbsent ? std::wstring() : decoder.ThreadAnsi(reader.cstring(offset));
  };
  const auto boundedText = [&](std::size_t offset) {
    return offset == kAbsent ? std::wstring() : SystemAnsiWithin(decoder, reader.cstring(offset), kMaxNameWideChars);
  };
  const auto port = [&](std::size_t offset) { return std::to_wstring(static_cast<std::int32_t>(reader.u32be(offset))); };

  DeviceFields fields;
  fields.typeText = text(layout.typeText);
  fields.name = boundedText(layout.name);
  fields.firmware = boundedText(layout.firmware);
  fields.ip = text(layout.ip);
  fields.netmask = text(layout.netmask);
  fields.gateway = text(layout.gateway);
  fields.dns = text(layout.dns);
  fields.mac = ReadMac(reader, layout, decoder);
  fields.httpPort = port(layout.httpPort);
  fields.rtspPort = port(layout.rtspPort);
  fields.channels = std::to_wstring(reader.u8(layout.channels));
  if (layout.dhcp != kAbsent) fields.dhcp = reader.u8(layout.dhcp) == 1 ? kDhcpOpenText : kDhcpCloseText;
  if (layout.typeCode != kAbsent) fields.typeCode = std::to_wstring(reader.i32le(layout.typeCode));
  return fields;
}

}  // namespace tessaly
