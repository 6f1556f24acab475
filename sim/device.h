// The simulated device: what it says about itself in discovery replies and
// its network state. Every protocol module of the simulator works on this one
// model, so a later change of address or port is seen by all of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessaly::sim {

// Which search requests a device understands.
enum class ProtocolFamily {
  Old,      // "search....." request 263 bytes, reply 280 bytes
  New,      // "searching.." primary request 180 bytes, reply 348 bytes
  NewEx,    // "searching.." extended request 114 bytes, reply 544 bytes
  NewBoth,  // both New requests
};

// Ways a device departs from a well-behaved reply, to test the receiver.
enum class Misbehaviour : std::uint32_t {
  Silent = 1u << 0,         // never answers
  Oversize = 1u << 1,       // reply padded past every receiver's block
  Unterminated = 1u << 2,   // every text fills its whole field, no zero byte
  BadMagic = 1u << 3,       // byte 11 of the magic is not zero
  WrongFamily = 1u << 4,    // reply carries the other family's magic
  MacLowercase = 1u << 5,   // extended reply MAC text "00:1a:2b:..."
  MacDashes = 1u << 6,      // extended reply MAC text "00-1A-2B-..."
  WrongCommand = 1u << 7,   // primary/old replies carry 11, extended replies 1
  Short = 1u << 8,          // reply cut to half its size
  Twice = 1u << 9,          // every reply is sent two times
};

// Network parameters the device holds now (what a modify request changes).
// Addresses are host-order values, first octet most significant.
struct DeviceNetState {
  std::uint32_t ip = 0;
  std::uint32_t mask = 0;
  std::uint32_t gateway = 0;
  std::uint32_t dns = 0;
  std::uint32_t httpPort = 80;
  std::uint32_t rtspPort = 554;
  bool dhcp = false;
};

struct Device {
  int index = 0;            // position in the network, from 0; names its interfaces
  std::string segment;      // segment name the device is cabled to
  ProtocolFamily family = ProtocolFamily::NewBoth;
  std::string typeText = "IPCAMERA";
  std::int32_t typeCode = 300;
  std::string name;
  std::string firmware;
  std::array<std::uint8_t, 6> mac{};
  std::uint8_t channels = 1;
  std::uint32_t delayMinMs = 0;  // each reply waits a random time in [min, max]
  std::uint32_t delayMaxMs = 0;
  std::uint32_t misbehaviours = 0;
  DeviceNetState net;

  bool Has(Misbehaviour m) const { return (misbehaviours & static_cast<std::uint32_t>(m)) != 0; }
  bool AnswersOld() const { return family == ProtocolFamily::Old; }
  bool AnswersPrimary() const { return family == ProtocolFamily::New || family == ProtocolFamily::NewBoth; }
  bool AnswersEx() const { return family == ProtocolFamily::NewEx || family == ProtocolFamily::NewBoth; }
};

// Names used in configuration files and logs.
const char* FamilyName(ProtocolFamily f);
bool ParseFamily(const std::string& text, ProtocolFamily& out);
bool ParseMisbehaviour(const std::string& text, Misbehaviour& out);
std::string MisbehaviourNames(std::uint32_t set);

// "00:1A:2B:3C:4D:5E": upper-case hex, colon separated.
std::string MacText(const std::array<std::uint8_t, 6>& mac);
// Accepts six hex pairs separated by ':' or '-'.
bool ParseMac(const std::string& text, std::array<std::uint8_t, 6>& out);
// Dotted IPv4 text to a host-order value; false for anything else.
bool ParseIpv4(const std::string& text, std::uint32_t& out);
// Number of leading one bits of a mask (the prefix length the kernel is given).
int MaskPrefixLength(std::uint32_t mask);
std::uint32_t PrefixMask(int prefixLength);

// A short label for logs: "#3 Front Door (192.168.1.64)".
std::string DeviceLabel(const Device& d);

}  // namespace tessaly::sim
