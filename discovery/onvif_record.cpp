// Field-by-field reading of the ONVIF library's device record.
#include "discovery/onvif_record.h"

#include <cstdint>
#include <vector>

#include "core/byte_io.h"
#include "discovery/wire_format.h"

namespace tessaly {

DuplicateKeys ReadOnvifDuplicateKeys(const void* record, std::size_t length, const AnsiDecoder& decoder) {
  // FixedSizeBlock pads with zeros or cuts to kOnvifRecordSize, so every fixed offset below lies
  // within the block.
  const std::vector<std::uint8_t> block = FixedSizeBlock(record, length, kOnvifRecordSize);
  ByteReader reader(block.data(), block.size());
  DuplicateKeys keys;
  // Only the IP text is filled in; the other DuplicateKeys members keep their defaults.
  keys.ip = decoder.ThreadAnsi(reader.cstring(kOnvifIpOffset));
  return keys;
}

DeviceFields DecodeOnvifRecord(const void* record, std::size_t length, const AnsiDecoder& decoder) {
  const std::vector<std::uint8_t> block = FixedSizeBlock(record, length, kOnvifRecordSize);
  ByteReader reader(block.data(), block.size());
  const auto text = [&](std::size_t offset) { return decoder.ThreadAnsi(reader.cstring(offset)); };

  DeviceFields fields;
  fields.name = text(kOnvifNameOffset);
  fields.ip = text(kOnvifIpOffset);
  fields.netmask = text(kOnvifNetmaskOffset);
  fields.gateway = text(kOnvifGatewayOffset);
  fields.dns = text(kOnvifDnsOffset);
  // The MAC is converted through the system code page with a width limit, unlike the other texts,
  // which use the thread code page.
  fields.mac = SystemAnsiWithin(decoder, reader.cstring(kOnvifMacOffset), kMaxOnvifMacWideChars);
  // The port is read as a signed 32-bit value, so a negative number appears in its text.
  fields.httpPort = std::to_wstring(reader.i32le(kOnvifPortOffset));
  fields.rtspPort = fields.httpPort;
  fields.channels = std::to_wstring(reader.i32le(kOnvifChannelsOffset));
  // Only byte value 1 reads as DHCP on; 0 and any other value read as off.
  fields.dhcp = reader.u8(kOnvifDhcpOffset) == 1 ? kDhcpOpenText : kDhcpCloseText;
  fields.typeCode = std::to_wstring(reader.i32le(kOnvifTypeCodeOffset));
  return fields;
}

}  // namespace tessaly
