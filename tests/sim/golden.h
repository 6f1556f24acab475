// Expected reply bytes written by hand from the reply offset tables, for the
// devices the simulator tests configure. Shared by the byte-level and the
// network tests so both hold the simulator to the same golden blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/golden_bytes.h"

namespace tessaly::sim::golden {

using test_bytes::Block;

// "Front Door": new-both IPCAMERA, type code 300, MAC 00:1A:2B:3C:4D:5E,
// 192.168.50.10/255.255.255.0, gateway 192.168.50.1, DNS 8.8.8.8,
// HTTP 80, RTSP 554, 1 channel, DHCP off, firmware "V5.1.30.5 build 241001".
inline std::vector<std::uint8_t> FrontDoorReply() {
  Block b(348);
  b.Text(0, "searching..").Bytes(12, {1});
  b.Text(13, "IPCAMERA");
  b.Bytes(23, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  b.Text(30, "192.168.50.10").Text(46, "255.255.255.0").Text(62, "192.168.50.1").Text(78, "8.8.8.8");
  b.Text(94, "Front Door").Text(158, "V5.1.30.5 build 241001");
  b.Bytes(224, {0x2C, 0x01, 0x00, 0x00});  // 300, little-endian
  b.Bytes(228, {0x00, 0x00, 0x00, 0x50});  // 80, big-endian
  b.Bytes(232, {0x00, 0x00, 0x02, 0x2A});  // 554, big-endian
  b.Bytes(248, {0, 1});                    // DHCP off, 1 channel
  return b.bytes;
}

inline std::vector<std::uint8_t> FrontDoorReplyEx() {
  Block b(544);
  b.Text(0, "searching..").Bytes(12, {11});
  b.Bytes(20, {0});
  b.Text(24, "192.168.50.10").Text(40, "255.255.255.0").Text(56, "192.168.50.1").Text(72, "8.8.8.8");
  b.Text(104, "00:1A:2B:3C:4D:5E");
  b.Text(144, "Front Door");
  b.Bytes(240, {0x00, 0x00, 0x00, 0x50});
  b.Bytes(244, {0x00, 0x00, 0x02, 0x2A});
  b.Bytes(296, {1});
  b.Bytes(300, {0x2C, 0x01, 0x00, 0x00});
  b.Text(304, "IPCAMERA");
  b.Text(384, "V5.1.30.5 build 241001");
  return b.bytes;
}

// "Old DVR": old-family DVR, MAC 00:1A:2B:00:00:20, 192.168.50.20/255.255.255.0,
// HTTP 8000, RTSP 554, 8 channels.
inline std::vector<std::uint8_t> OldDvrReply() {
  Block b(280);
  b.Text(0, "search.....").Bytes(12, {1});
  b.Text(13, "DVR");
  b.Bytes(23, {0x00, 0x1A, 0x2B, 0x00, 0x00, 0x20});
  b.Text(30, "255.255.255.0").Text(60, "192.168.50.20").Text(90, "Old DVR");
  b.Bytes(156, {0x00, 0x00, 0x1F, 0x40});  // 8000, big-endian
  b.Bytes(160, {0x00, 0x00, 0x02, 0x2A});
  b.Bytes(164, {8});
  return b.bytes;
}

}  // namespace tessaly::sim::golden
