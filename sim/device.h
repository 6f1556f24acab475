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
  OnCue = 1u << 10,         // holds its answers until a "cue" datagram comes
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
  std::uint32_t mobilePort = 0;  // stored from modify requests, reported nowhere
  bool dhcp = false;
};

// The modify requests a device takes (a set of bits).
enum class ModifyKind : std::uint32_t {
  Old = 1u << 0,  // ModifyRequestOld, 263 bytes
  New = 1u << 1,  // ModifyRequest, 180 bytes
  Ex = 1u << 2,   // ModifyRequestEx, 424 bytes, answered
};

// How the answer to ModifyRequestEx departs from a well-behaved one.
struct ModifyReplyBehaviour {
  bool silent = false;          // applies the change, never answers
  std::int32_t status = -1;     // 0..255: sent instead of the real status
  std::uint32_t delayMs = 0;    // wait before answering (and before moving)
  std::uint32_t fromIp = 0;     // non-zero: a second address the answer comes from
};

// Ways the web interface departs from a well-behaved server.
enum class WebMisbehaviour : std::uint32_t {
  Refuse = 1u << 0,         // no listener: connections are refused
  Late = 1u << 1,           // every answer waits web_delay milliseconds
  NeverClose = 1u << 2,     // the connection stays open after the answer
  HugeHeader = 1u << 3,     // a status line followed by a megabyte of header lines
  EndlessHeader = 1u << 4,  // header lines that never end
  EndlessBody = 1u << 5,    // "200 OK" and a body that never ends
};

// The three authority queries of the web interface (a set of bits).
enum class WebQuery : std::uint32_t {
  Authority = 1u << 0,  // "/vb.htm?paratest=authority"
  SerialNum = 1u << 1,  // "/vb.htm?getserialnum="
  LongSesn = 1u << 2,   // "/vb.htm?getlongsesn="
};

struct WebSettings {
  bool enabled = true;
  std::uint32_t misbehaviours = 0;
  std::uint32_t delayMs = 0;  // for WebMisbehaviour::Late
  std::uint32_t queries = 7;  // WebQuery bits the model knows; others answer 404
};

// Ways the ONVIF side departs from a well-behaved device.
enum class OnvifQuirk : std::uint32_t {
  NvtOnly = 1u << 0,        // answers only probes for dn:NetworkVideoTransmitter
  DeviceOnly = 1u << 1,     // answers only probes for tds:Device
  NoLineBreaks = 1u << 2,   // ignores probes whose text holds a line break
  HttpDigest = 1u << 3,     // the device service demands HTTP Digest as well
  AnonymousReads = 1u << 4, // read calls need no token (a wrong token is still refused)
  RefuseChanges = 1u << 5,  // every Set call (and SystemReboot) is refused, even from the account
};

struct OnvifSettings {
  bool enabled = false;
  std::string userName = "admin";
  std::string password = "admin";
  std::uint32_t quirks = 0;
  std::uint32_t probeDelayMaxMs = 500;  // ProbeMatch after a random 0..max ms
  std::uint32_t dropProbes = 0;         // the first N probes are lost
  std::string manufacturer = "Tessaly Sim";
  std::string model;                    // empty: the type text
  std::string uuid;                     // endpoint reference; derived from the MAC when empty
};

// The firmware stream a device takes on its HTTP port.
enum class FirmwareStream {
  None,   // not upgraded over a stream (library or ONVIF devices)
  Plain,  // command, then the package
  Sized,  // command, the 4-byte length field, then the package
};

// When a device reboots after it has taken a package.
enum class RebootTiming {
  AtOnce,        // right after its final reply
  AfterDelay,    // keeps answering reboot_delay ms, then drops off
  AfterInstall,  // once its installation progress reaches 100
};

// Ways a device departs from a well-behaved firmware upgrade.
enum class UpgradeMisbehaviour : std::uint32_t {
  NoAnswer = 1u << 0,      // takes the command and never answers it
  Cut = 1u << 1,           // resets the connection halfway through the package
  NoAt = 1u << 2,          // final reply without "@"
  NoFinalReply = 1u << 3,  // closes without a final reply
  NeverBack = 1u << 4,     // drops off and never comes back
  Stuck = 1u << 5,         // installation progress stops at 60
  Overshoot = 1u << 6,     // installation progress jumps from 98 to 102
  SlowReader = 1u << 7,    // reads the package at read_rate bytes a second
};

struct FirmwareSettings {
  FirmwareStream stream = FirmwareStream::None;
  bool progress = false;  // answers "/vb.htm?setuser=NAME&upgradeprocess"
  RebootTiming reboot = RebootTiming::AtOnce;
  std::uint32_t rebootDelayMs = 8000;  // AfterDelay: how long it keeps answering
  std::uint32_t offMs = 15000;        // how long it stays off the network
  // Installing takes this long: an AfterInstall stream device's progress
  // from 0 to 100, or a library session's whole package to its result.
  std::uint32_t installMs = 20000;
  std::int32_t finalCode = 0;         // the code of the plain stream's final reply "@code@"
  std::uint32_t readRate = 65536;     // SlowReader: bytes a second
  std::uint32_t misbehaviours = 0;  // UpgradeMisbehaviour bits
};

// Ways a device link session (device SDK on the HTTP port, KEL on port
// 4000) departs from a well-behaved device.
enum class SessionMisbehaviour : std::uint32_t {
  RefuseLogin = 1u << 0,    // every login is refused, even with the account
  StallLogin = 1u << 1,     // the Hello is never answered
  Stall = 1u << 2,          // after the login: reads nothing, sends nothing (a hung device, a pulled cable)
  Drop = 1u << 3,           // half a second after the login: the connection is reset
  RefuseUpgrade = 1u << 4,  // every upgrade request is refused
  DropOnUpgrade = 1u << 5,  // an upgrade request resets the connection before any answer
  StallUpgrade = 1u << 6,   // at half the package: reads nothing, sends nothing
  DropUpgrade = 1u << 7,    // at half the package: the connection is reset
  FailUpgrade = 1u << 8,    // the whole package is taken, then installing fails
  NoReboot = 1u << 9,       // no restart after an installed upgrade
};

struct SessionSettings {
  bool sdk = false;                // device SDK sessions on the HTTP port (default: type codes 500 to 899)
  bool kel = false;                // KEL sessions on port 4000 (default: type codes 100 to 199 and below 0)
  std::uint32_t misbehaviours = 0; // SessionMisbehaviour bits
  std::uint32_t rateKiBs = 0;      // package bytes taken per second, in KiB; 0: as fast as they come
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
  // Non-zero: the device answers every search as this many made-up devices
  // (itself first), addresses and MACs counting up, spread over its delay
  // range: a hostile flood of distinct devices.
  std::uint32_t floodCount = 0;
  DeviceNetState net;
  // The account of the web interface and of ModifyRequestEx.
  std::string userName = "admin";
  std::string password = "admin";
  std::uint32_t modifyKinds = 0;  // ModifyKind bits; FinishConfig derives a default
  ModifyReplyBehaviour modifyReply;
  WebSettings web;
  OnvifSettings onvif;
  FirmwareSettings upgrade;
  // Off the network (rebooting after an upgrade): no address on eth0, and
  // no service answers.
  bool off = false;
  SessionSettings session;

  bool Has(Misbehaviour m) const { return (misbehaviours & static_cast<std::uint32_t>(m)) != 0; }
  bool Has(WebMisbehaviour m) const { return (web.misbehaviours & static_cast<std::uint32_t>(m)) != 0; }
  bool Has(OnvifQuirk q) const { return (onvif.quirks & static_cast<std::uint32_t>(q)) != 0; }
  bool Has(UpgradeMisbehaviour m) const { return (upgrade.misbehaviours & static_cast<std::uint32_t>(m)) != 0; }
  bool Takes(ModifyKind k) const { return (modifyKinds & static_cast<std::uint32_t>(k)) != 0; }
  bool Knows(WebQuery q) const { return (web.queries & static_cast<std::uint32_t>(q)) != 0; }
  bool AnswersOld() const { return family == ProtocolFamily::Old; }
  bool AnswersPrimary() const { return family == ProtocolFamily::New || family == ProtocolFamily::NewBoth; }
  bool AnswersEx() const { return family == ProtocolFamily::NewEx || family == ProtocolFamily::NewBoth; }
};

// Names used in configuration files and logs.
const char* FamilyName(ProtocolFamily f);
bool ParseFamily(const std::string& text, ProtocolFamily& out);
bool ParseMisbehaviour(const std::string& text, Misbehaviour& out);
std::string MisbehaviourNames(std::uint32_t set);
// The same for the other sets of names: modify kinds ("old", "new", "ex"),
// web misbehaviours ("refuse", "late", ...), web queries ("authority",
// "serialnum", "longsesn"), ONVIF quirks ("nvt-only", ...) and session
// misbehaviours ("refuse-login", ...).
bool ParseModifyKind(const std::string& text, ModifyKind& out);
bool ParseWebMisbehaviour(const std::string& text, WebMisbehaviour& out);
bool ParseWebQuery(const std::string& text, WebQuery& out);
bool ParseOnvifQuirk(const std::string& text, OnvifQuirk& out);
bool ParseUpgradeMisbehaviour(const std::string& text, UpgradeMisbehaviour& out);
bool ParseFirmwareStream(const std::string& text, FirmwareStream& out);
bool ParseRebootTiming(const std::string& text, RebootTiming& out);
const char* FirmwareStreamName(FirmwareStream stream);
std::string ModifyKindNames(std::uint32_t set);
std::string WebMisbehaviourNames(std::uint32_t set);
std::string OnvifQuirkNames(std::uint32_t set);
std::string UpgradeMisbehaviourNames(std::uint32_t set);
bool ParseSessionMisbehaviour(const std::string& text, SessionMisbehaviour& out);
std::string SessionMisbehaviourNames(std::uint32_t set);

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
