// Reading the 1192-byte device record of the ONVIF library field by field,
// so the portable code never depends on how a 32-bit compiler lays out the
// library's struct.
#pragma once

#include <cstddef>

#include "discovery/ansi_decoder.h"
#include "discovery/search_reply.h"

namespace tessaly {

constexpr std::size_t kOnvifRecordSize = 1192;
// Integers are 32-bit little-endian; texts are zero-terminated with no
// terminator forced, read at most to the end of the record.
constexpr std::size_t kOnvifTypeCodeOffset = 4;
constexpr std::size_t kOnvifMacOffset = 8;
constexpr std::size_t kOnvifNetmaskOffset = 24;
constexpr std::size_t kOnvifGatewayOffset = 40;
constexpr std::size_t kOnvifNameOffset = 56;
constexpr std::size_t kOnvifIpOffset = 120;
constexpr std::size_t kOnvifPortOffset = 1144;
constexpr std::size_t kOnvifDnsOffset = 1148;
constexpr std::size_t kOnvifChannelsOffset = 1180;
constexpr std::size_t kOnvifDhcpOffset = 1184;

// `record` holds `length` bytes; a shorter record reads as if zero-filled to
// kOnvifRecordSize and bytes past kOnvifRecordSize are ignored.

// The IP address text in the thread code page; ONVIF rows are matched by
// their IP address only.
DuplicateKeys ReadOnvifDuplicateKeys(const void* record, std::size_t length, const AnsiDecoder& decoder);

// The record's fields as the New layout shows them: no type text and no
// firmware; the one port serves as HTTP and RTSP port; the MAC text only
// when it converts (system code page) to at most 14 wide characters.
DeviceFields DecodeOnvifRecord(const void* record, std::size_t length, const AnsiDecoder& decoder);

}  // namespace tessaly
