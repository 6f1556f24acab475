// Reply blocks and ONVIF records for the device-row and search-record tests,
// written at the offsets of the reply tables.
#pragma once

#include <cstdint>
#include <string>

#include "tests/common/golden_bytes.h"

namespace tessaly::reply_blocks {

using test_bytes::Bytes;
using test_bytes::Header;
using test_bytes::PutBytes;
using test_bytes::PutText;

// Builds a 348-byte Primary reply. The caller picks the type text, the IP text at 30 and the last
// MAC byte at 28, so tests can make MAC keys equal or different. Ports are stored high byte first,
// giving HTTP 80 at 228 and RTSP 554 at 232.
inline Bytes Primary(const char* type, const char* ip, std::uint8_t macLast) {
  Bytes b = Header(348, "searching..", 1);
  PutText(b, 13, type);
  PutBytes(b, 23, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, macLast});
  PutText(b, 30, ip);
  PutText(b, 46, "255.255.255.0");
  PutText(b, 62, "192.168.1.1");
  PutText(b, 78, "192.168.1.2");
  PutText(b, 94, "Cam");
  PutText(b, 158, "5.1.4.2");
  PutBytes(b, 224, {0xF4, 0x01, 0x00, 0x00});  // 500
  PutBytes(b, 228, {0x00, 0x00, 0x00, 0x50});
  PutBytes(b, 232, {0x00, 0x00, 0x02, 0x2A});
  b[248] = 2;
  b[249] = 1;
  return b;
}

// In an Extended reply the MAC is text at 104, not bytes, and the type text "DECODER" sits at 304.
inline Bytes Extended(const char* ip, const char* mac) {
  Bytes b = Header(544, "searching..", 11);
  PutText(b, 24, ip);
  PutText(b, 104, mac);
  PutText(b, 304, "DECODER");
  return b;
}

// An Old reply puts the netmask at 30 and the IP at 60, the reverse of Primary's order.
inline Bytes Old(const char* type, const char* ip, std::uint8_t macLast) {
  Bytes b = Header(280, "search.....", 1);
  PutText(b, 13, type);
  PutBytes(b, 23, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, macLast});
  PutText(b, 30, "255.255.255.0");
  PutText(b, 60, ip);
  PutText(b, 90, "Old cam");
  PutBytes(b, 156, {0x00, 0x00, 0x00, 0x50});
  PutBytes(b, 160, {0x00, 0x00, 0x02, 0x2A});
  b[164] = 4;
  return b;
}

// An ONVIF record is 1192 zero bytes with only the address text at 120.
inline Bytes Onvif(const std::string& ip) {
  Bytes b(1192, 0);
  PutText(b, 120, ip);
  return b;
}

}  // namespace tessaly::reply_blocks
