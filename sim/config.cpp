// Configuration reading and checking for the simulated network.
#include "sim/config.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "core/byte_io.h"
#include "sim/firmware_stream.h"

namespace tessaly::sim {

namespace {

// FinishConfig uses this as the tool address of the default segment "seg0", with prefix length 24,
// when the configuration names no segment.
constexpr std::uint32_t kDefaultToolAddress = 0xC0A80164;  // 192.168.1.100
// FinishConfig fills the low three bytes of a device with no "mac" from its global index plus one,
// so the first such device gets 02:54:53:00:00:01.
constexpr std::uint8_t kDefaultMacPrefix[3] = {0x02, 0x54, 0x53};  // locally administered
// Type codes that pick the program's modify path: below 500 ModifyRequest,
// 500 to 899 ModifyRequestEx, 900 and above ONVIF.
constexpr std::int32_t kFirstExTypeCode = 500;
// DefaultModifyKinds and DefaultSdk both test the half-open range [500, 900). From this value up,
// a device gets no default modify kind unless its family is old, and no default device SDK
// session.
constexpr std::int32_t kFirstOnvifTypeCode = 900;
// "late" without a web_delay of its own.
constexpr std::uint32_t kDefaultLateWebMs = 3000;
// install_time of a device that takes library sessions, unless told: its
// installation reports come quickly.
constexpr std::uint32_t kLibraryInstallMs = 1000;

// Sets the message as "where: what" and returns false, so a caller can write `return Fail(...)` to
// stop with a located message such as "devices[2].ip: expected a dotted IPv4 address".
bool Fail(std::string& error, const std::string& where, const std::string& what) {
  error = where + ": " + what;
  return false;
}

// A number from a JSON number or a decimal string (option values are text).
bool GetUint(const JsonValue& v, std::uint64_t max, std::uint64_t& out) {
  // JSON numbers arrive as doubles. Negative values, fractions and values above `max` are
  // rejected, while 1e3 is taken as 1000.
  if (v.IsNumber()) {
    double d = v.AsNumber();
    if (d < 0 || d > static_cast<double>(max) || std::floor(d) != d) return false;
    out = static_cast<std::uint64_t>(d);
    return true;
  }
  // Text must be 1 to 19 decimal digits with no sign or spaces. The largest 19-digit number,
  // 9999999999999999999, is below 2^64, so n * 10 + digit cannot wrap before the max check.
  if (!v.IsString() || v.AsString().empty() || v.AsString().size() > 19) return false;
  std::uint64_t n = 0;
  for (char c : v.AsString()) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > max) return false;
  out = n;
  return true;
}

// Accepts -2147483648 to 2147483647, either as a JSON integer or as decimal text. A leading '-' in
// text is handled by parsing the remaining digits as unsigned.
bool GetInt32(const JsonValue& v, std::int32_t& out) {
  if (v.IsString() && !v.AsString().empty() && v.AsString()[0] == '-') {
    std::uint64_t n;
    // The magnitude may reach 2^31 so that "-2147483648" passes, and negating in 64 bits before
    // narrowing keeps that value exact. "-0" gives 0, and "--5" fails in GetUint.
    if (!GetUint(JsonValue::MakeString(v.AsString().substr(1)), 0x80000000u, n)) return false;
    out = static_cast<std::int32_t>(-static_cast<std::int64_t>(n));
    return true;
  }
  if (v.IsNumber() && v.AsNumber() < 0) {
    double d = v.AsNumber();
    // Negative numbers below the int32 minimum, or with a fraction such as -3.5, are rejected.
    // Non-negative numbers fall through to GetUint with the int32 maximum.
    if (d < -2147483648.0 || std::floor(d) != d) return false;
    out = static_cast<std::int32_t>(d);
    return true;
  }
  std::uint64_t n;
  if (!GetUint(v, 0x7FFFFFFF, n)) return false;
  out = static_cast<std::int32_t>(n);
  return true;
}

// Text forms are matched exactly and in lower case, so "True" or "YES" is rejected. A JSON number
// 1 is rejected too; only the string "1" counts.
bool GetBool(const JsonValue& v, bool& out) {
  if (v.IsBool()) {
    out = v.AsBool();
    return true;
  }
  if (!v.IsString()) return false;
  const std::string& s = v.AsString();
  if (s == "true" || s == "1" || s == "on" || s == "yes") out = true;
  else if (s == "false" || s == "0" || s == "off" || s == "no") out = false;
  else return false;
  return true;
}

// Only text is accepted, so an address written as a JSON number fails. ParseIpv4 gives the value
// in host order.
bool GetIp(const JsonValue& v, std::uint32_t& out) { return v.IsString() && ParseIpv4(v.AsString(), out); }

// "delay": 120, [0, 300], "120" or "0-300".
bool GetDelay(const JsonValue& v, std::uint32_t& lo, std::uint32_t& hi) {
  // All three forms bound both ends by kMaxDelayMs and require lo <= hi. A single value sets both,
  // so "120" gives lo = hi = 120, and "300-0" fails.
  std::uint64_t a, b;
  if (v.IsArray()) {
    if (v.Items().size() != 2 || !GetUint(v.Items()[0], kMaxDelayMs, a) || !GetUint(v.Items()[1], kMaxDelayMs, b))
      return false;
  } else if (v.IsString() && v.AsString().find('-') != std::string::npos) {
    // The text splits at its first dash, so "0-300" gives 0 and 300. "-5" leaves an empty left
    // part that GetUint rejects, and "1-2-3" fails because "2-3" is not all digits.
    const std::string& s = v.AsString();
    std::size_t dash = s.find('-');
    if (!GetUint(JsonValue::MakeString(s.substr(0, dash)), kMaxDelayMs, a) ||
        !GetUint(JsonValue::MakeString(s.substr(dash + 1)), kMaxDelayMs, b))
      return false;
  } else {
    if (!GetUint(v, kMaxDelayMs, a)) return false;
    b = a;
  }
  if (a > b) return false;
  lo = static_cast<std::uint32_t>(a);
  hi = static_cast<std::uint32_t>(b);
  return true;
}

// A set of names: ["silent", "oversize"] or "silent+oversize"; "none" or an
// empty list is the empty set. `parse` turns one name into its bit.
template <typename T>
bool GetNameSet(const JsonValue& v, bool (*parse)(const std::string&, T&), std::uint32_t& out, std::string& bad) {
  // Array items go to `parse` as written. The string form drops empty parts and "none", so
  // "silent++oversize" yields two names.
  std::vector<std::string> names;
  if (v.IsArray()) {
    for (const JsonValue& item : v.Items()) {
      if (!item.IsString()) return false;
      names.push_back(item.AsString());
    }
  } else if (v.IsString()) {
    std::stringstream ss(v.AsString());
    std::string part;
    while (std::getline(ss, part, '+')) {
      if (!part.empty() && part != "none") names.push_back(part);
    }
  } else {
    return false;
  }
  // The result replaces any earlier set instead of adding to it, so a key given twice keeps its
  // last value. On an unknown name, `bad` receives that name for the message and the function
  // returns at once.
  out = 0;
  for (const std::string& n : names) {
    T value;
    if (!parse(n, value)) {
      bad = n;
      return false;
    }
    out |= static_cast<std::uint32_t>(value);
  }
  return true;
}

// Account texts go into 32-byte wire fields with their terminating zero.
constexpr std::size_t kMaxAccountText = 31;

// Length is counted in bytes, so text with multi-byte characters reaches the 31-byte limit before
// 31 characters.
bool GetAccountText(const JsonValue& v, std::string& out) {
  if (!v.IsString() || v.AsString().size() > kMaxAccountText) return false;
  out = v.AsString();
  return true;
}

// Sends the six set-valued keys to their name parsers and stores the resulting bit set in the
// device. `noun` only shapes the error message.
bool ApplyNameSetKey(DeviceEntry& e, const std::string& key, const JsonValue& v, std::string& error) {
  Device& d = e.device;
  std::string unknown;
  bool ok = false;
  const char* noun = "";
  if (key == "misbehave") {
    ok = GetNameSet(v, ParseMisbehaviour, d.misbehaviours, unknown);
    noun = "misbehaviour";
  } else if (key == "modify") {
    ok = GetNameSet(v, ParseModifyKind, d.modifyKinds, unknown);
    // Marking the entry stops ApplyServiceDefaults from replacing the kinds, so "modify": "none"
    // leaves a device that takes no modify request.
    e.hasModify = true;
    noun = "modify kind";
  } else if (key == "web_misbehave") {
    ok = GetNameSet(v, ParseWebMisbehaviour, d.web.misbehaviours, unknown);
    noun = "web misbehaviour";
  } else if (key == "web_queries") {
    ok = GetNameSet(v, ParseWebQuery, d.web.queries, unknown);
    noun = "web query";
  } else if (key == "onvif_quirks") {
    ok = GetNameSet(v, ParseOnvifQuirk, d.onvif.quirks, unknown);
    noun = "ONVIF quirk";
  } else if (key == "session_misbehave") {
    ok = GetNameSet(v, ParseSessionMisbehaviour, d.session.misbehaviours, unknown);
    noun = "session misbehaviour";
  }
  if (ok) return true;
  // An empty `unknown` means the value had the wrong shape (neither text nor an array of texts),
  // not that a name was unknown.
  return Fail(error, e.where + "." + key,
              unknown.empty() ? "expected a list of names" : "unknown " + std::string(noun) + " \"" + unknown + "\"");
}

// Keys of the firmware upgrade.
bool ApplyFirmwareKey(DeviceEntry& e, const std::string& key, const JsonValue& v, std::string& error) {
  // Last link of the chain ApplyDeviceKey, then ApplyServiceKey, then this function, so a key none
  // of them knows is reported from the final branch here.
  FirmwareSettings& f = e.device.upgrade;
  std::uint64_t n = 0;
  std::uint32_t unused = 0;
  std::string unknown;
  auto bad = [&](const char* what) { return Fail(error, e.where + "." + key, what); };
  // The has* flags set here stop ApplyServiceDefaults from overwriting stream, progress, reboot
  // and install time with its derived defaults. final_code and read_rate need no flag because
  // those defaults do not touch them.
  if (key == "stream") {
    if (!v.IsString() || !ParseFirmwareStream(v.AsString(), f.stream)) return bad("expected plain, sized or none");
    e.hasStream = true;
  } else if (key == "progress") {
    if (!GetBool(v, f.progress)) return bad("expected true or false");
    e.hasProgress = true;
  } else if (key == "reboot") {
    if (!v.IsString() || !ParseRebootTiming(v.AsString(), f.reboot)) {
      return bad("expected at-once, after-delay or after-install");
    }
    e.hasReboot = true;
  } else if (key == "reboot_delay" || key == "off_time" || key == "install_time") {
    // Binds a reference to whichever of the three fields the key names, so one parse path serves
    // all three.
    std::uint32_t& ms = key == "reboot_delay" ? f.rebootDelayMs : key == "off_time" ? f.offMs : f.installMs;
    // GetDelay accepts ranges, but these keys take one value. "100-200" yields lo 100 and hi 200,
    // and the mismatch rejects it.
    if (!GetDelay(v, ms, unused) || unused != ms) return bad("expected milliseconds (0 to 60000)");
    if (key == "install_time") e.hasInstallTime = true;
  } else if (key == "final_code") {
    if (!GetInt32(v, f.finalCode)) return bad("expected a 32-bit integer");
  } else if (key == "read_rate") {
    // 1u << 30 is 1073741824 bytes a second, and a rate of zero is refused.
    if (!GetUint(v, 1u << 30, n) || n == 0) return bad("expected bytes a second (1 to 2^30)");
    f.readRate = static_cast<std::uint32_t>(n);
  } else if (key == "upgrade_misbehave") {
    if (!GetNameSet(v, ParseUpgradeMisbehaviour, f.misbehaviours, unknown)) {
      const std::string what = "unknown upgrade misbehaviour \"" + unknown + "\"";
      return bad(unknown.empty() ? "expected a list of names" : what.c_str());
    }
  } else {
    // Unknown keys are reported against the entry itself, as `devices[3]: unknown key "x"`. Value
    // errors, by contrast, have the key appended to the location.
    return Fail(error, e.where, "unknown key \"" + key + "\"");
  }
  return true;
}

// Keys of the modify answer, the web interface and ONVIF.
bool ApplyServiceKey(DeviceEntry& e, const std::string& key, const JsonValue& v, std::string& error) {
  // Second link of the key chain, covering accounts, the modify answer, web, ONVIF and library
  // sessions. Any other key goes on to ApplyFirmwareKey.
  Device& d = e.device;
  std::uint64_t n = 0;
  std::uint32_t unused = 0;
  auto bad = [&](const char* what) { return Fail(error, e.where + "." + key, what); };
  // In ApplyServiceDefaults the ONVIF account copies these values unless onvif_user or
  // onvif_password is given, whatever the order of the keys.
  if (key == "user") {
    if (!GetAccountText(v, d.userName)) return bad("expected text of at most 31 bytes");
  } else if (key == "password") {
    if (!GetAccountText(v, d.password)) return bad("expected text of at most 31 bytes");
  } else if (key == "model") {
    // An empty model is filled from the "type" text later, in ApplyServiceDefaults.
    if (!v.IsString()) return bad("expected text");
    d.onvif.model = v.AsString();
  } else if (key == "modify_status") {
    // The value is limited to 0..255 even though it is stored in a 32-bit field.
    if (!GetUint(v, 255, n)) return bad("expected 0 to 255");
    d.modifyReply.status = static_cast<std::int32_t>(n);
  } else if (key == "modify_delay") {
    if (!GetDelay(v, d.modifyReply.delayMs, unused) || unused != d.modifyReply.delayMs)
      return bad("expected milliseconds (0 to 60000)");
  } else if (key == "modify_reply_from") {
    // Zero counts as unset. CheckDevice rejects a nonzero value that equals the device's own
    // address, is a tool address, or starts with 127 or 224 and above.
    if (!GetIp(v, d.modifyReply.fromIp)) return bad("expected a dotted IPv4 address");
  } else if (key == "modify_silent") {
    if (!GetBool(v, d.modifyReply.silent)) return bad("expected true or false");
  } else if (key == "web") {
    if (!GetBool(v, d.web.enabled)) return bad("expected true or false");
  } else if (key == "web_delay") {
    if (!GetDelay(v, d.web.delayMs, unused) || unused != d.web.delayMs) return bad("expected milliseconds (0 to 60000)");
  } else if (key == "onvif") {
    if (!GetBool(v, d.onvif.enabled)) return bad("expected true or false");
  } else if (key == "onvif_user") {
    if (!GetAccountText(v, d.onvif.userName)) return bad("expected text of at most 31 bytes");
    e.hasOnvifUser = true;
  } else if (key == "onvif_password") {
    if (!GetAccountText(v, d.onvif.password)) return bad("expected text of at most 31 bytes");
    e.hasOnvifPassword = true;
  } else if (key == "onvif_delay") {
    // Unlike the other delays, this takes a plain number only, with no range form. It is stored as
    // the longest probe delay.
    if (!GetUint(v, kMaxDelayMs, n)) return bad("expected the longest delay in milliseconds (0 to 60000)");
    d.onvif.probeDelayMaxMs = static_cast<std::uint32_t>(n);
  } else if (key == "onvif_drop") {
    if (!GetUint(v, 1000000, n)) return bad("expected a number of probes");
    d.onvif.dropProbes = static_cast<std::uint32_t>(n);
  } else if (key == "sdk" || key == "kel") {
    // One branch serves both keys. It picks the field and its has* flag by name, so DefaultSdk or
    // DefaultKel is skipped for an explicit value.
    if (!GetBool(v, key == "sdk" ? d.session.sdk : d.session.kel)) return bad("expected true or false");
    (key == "sdk" ? e.hasSdk : e.hasKel) = true;
  } else if (key == "session_rate") {
    if (!GetUint(v, 10000000, n)) return bad("expected KiB per second (0: no limit)");
    d.session.rateKiBs = static_cast<std::uint32_t>(n);
  } else {
    return ApplyFirmwareKey(e, key, v, error);
  }
  return true;
}

// Entry point for one device key, shared by JSON objects and --device options (which pass every
// value as text). Keys not matched here fall through to ApplyServiceKey.
bool ApplyDeviceKey(DeviceEntry& e, const std::string& key, const JsonValue& v, std::string& error) {
  Device& d = e.device;
  std::uint64_t n = 0;
  auto bad = [&](const char* what) { return Fail(error, e.where + "." + key, what); };
  if (key == "name") {
    if (!v.IsString()) return bad("expected text");
    d.name = v.AsString();
    e.hasName = true;
  } else if (key == "family") {
    // The family also steers DefaultModifyKinds: an old family takes the old modify request
    // whatever its type code.
    if (!v.IsString() || !ParseFamily(v.AsString(), d.family)) return bad("expected old, new, new-ex or new-both");
  } else if (key == "type") {
    if (!v.IsString()) return bad("expected text");
    d.typeText = v.AsString();
  } else if (key == "type_code") {
    // ApplyServiceDefaults uses the type code to pick default modify kinds, library sessions and
    // firmware settings, so it matters even when no other key is given.
    if (!GetInt32(v, d.typeCode)) return bad("expected a 32-bit integer");
  } else if (key == "firmware") {
    if (!v.IsString()) return bad("expected text");
    d.firmware = v.AsString();
  } else if (key == "mac") {
    // hasMac makes FinishConfig count up from this MAC within the entry, instead of using the
    // default prefix with global numbering.
    if (!v.IsString() || !ParseMac(v.AsString(), d.mac)) return bad("expected six hex pairs like 00:1A:2B:3C:4D:5E");
    e.hasMac = true;
  } else if (key == "ip") {
    if (!GetIp(v, d.net.ip)) return bad("expected a dotted IPv4 address");
  } else if (key == "mask") {
    if (!GetIp(v, d.net.mask)) return bad("expected a dotted IPv4 mask");
  } else if (key == "gateway") {
    if (!GetIp(v, d.net.gateway)) return bad("expected a dotted IPv4 address");
    // This flag and hasDns stop FinishConfig from deriving gateway and DNS from the subnet.
    e.hasGateway = true;
  } else if (key == "dns") {
    if (!GetIp(v, d.net.dns)) return bad("expected a dotted IPv4 address");
    e.hasDns = true;
  } else if (key == "http_port") {
    // The web port must be nonzero, while rtsp_port below allows 0.
    if (!GetUint(v, 65535, n) || n == 0) return bad("expected a port 1 to 65535");
    d.net.httpPort = static_cast<std::uint32_t>(n);
  } else if (key == "rtsp_port") {
    if (!GetUint(v, 65535, n)) return bad("expected a port 0 to 65535");
    d.net.rtspPort = static_cast<std::uint32_t>(n);
  } else if (key == "channels") {
    if (!GetUint(v, 255, n)) return bad("expected 0 to 255");
    d.channels = static_cast<std::uint8_t>(n);
  } else if (key == "dhcp") {
    if (!GetBool(v, d.net.dhcp)) return bad("expected true or false");
  } else if (key == "segment") {
    if (!v.IsString()) return bad("expected a segment name");
    d.segment = v.AsString();
  } else if (key == "delay") {
    // A range sets min and max separately, so "0-300" gives the device a delay span of 0 to 300
    // ms.
    if (!GetDelay(v, d.delayMinMs, d.delayMaxMs))
      return bad("expected milliseconds (0 to 60000) or [min, max]");
  } else if (key == "misbehave" || key == "modify" || key == "web_misbehave" || key == "web_queries" ||
             key == "onvif_quirks" || key == "session_misbehave") {
    return ApplyNameSetKey(e, key, v, error);
  } else if (key == "count") {
    // FinishConfig turns the entry into this many devices, each after the first at the next usable
    // address.
    if (!GetUint(v, kMaxDevices, n) || n == 0) return bad("expected 1 to 10000");
    e.count = static_cast<std::size_t>(n);
  } else if (key == "flood") {
    if (!GetUint(v, kMaxFloodDevices, n)) return bad("expected 0 to 100000");
    d.floodCount = static_cast<std::uint32_t>(n);
  } else {
    return ApplyServiceKey(e, key, v, error);
  }
  return true;
}

// Segment names double as interface names. They must be 1 to 15 letters, digits, '_' or '-', and
// "lo", the usual loopback interface name, is refused.
bool ValidInterfaceName(const std::string& s) {
  if (s.empty() || s.size() > kMaxInterfaceName || s == "lo") return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool ParseToolAddress(const std::string& text, ToolAddress& out) {
  std::size_t slash = text.find('/');
  // With no slash, substr(0, npos) takes the whole text.
  std::string ip = text.substr(0, slash);
  if (!ParseIpv4(ip, out.ip)) return false;
  if (slash == std::string::npos) {
    out.prefixLength = 24;
    return true;
  }
  std::uint64_t n;
  if (!GetUint(JsonValue::MakeString(text.substr(slash + 1)), 32, n) || n == 0) return false;
  out.prefixLength = static_cast<int>(n);
  return true;
}

bool ParseSegment(const JsonValue& v, const std::string& where, Segment& seg, std::string& error) {
  if (!v.IsObject()) return Fail(error, where, "expected an object");
  for (const auto& [key, value] : v.Members()) {
    if (key == "name") {
      if (!value.IsString()) return Fail(error, where + ".name", "expected text");
      seg.name = value.AsString();
    } else if (key == "tool") {
      // A single value is wrapped as a one-item list, so "tool": "x/24" and ["x/24"] mean the
      // same.
      std::vector<JsonValue> items = value.IsArray() ? value.Items() : std::vector<JsonValue>{value};
      if (items.empty() || items.size() > kMaxToolAddressesPerSegment)
        return Fail(error, where + ".tool", "expected 1 to 8 addresses");
      for (const JsonValue& item : items) {
        ToolAddress a;
        if (!item.IsString() || !ParseToolAddress(item.AsString(), a))
          return Fail(error, where + ".tool", "expected \"a.b.c.d/prefix\"");
        seg.tool.push_back(a);
      }
    } else {
      return Fail(error, where, "unknown key \"" + key + "\"");
    }
  }
  // A segment without "name" passes here with an empty name, then fails the interface-name check
  // in FinishConfig.
  if (seg.tool.empty()) return Fail(error, where, "needs a \"tool\" address");
  return true;
}

// Compares exactly against the tool addresses of all segments; prefix lengths play no part.
bool IsToolAddress(const NetworkConfig& config, std::uint32_t ip) {
  for (const Segment& s : config.segments) {
    for (const ToolAddress& a : s.tool) {
      if (a.ip == ip) return true;
    }
  }
  return false;
}

// The next usable device address after `ip`: no .0 or .255 host byte, no
// tool address.
std::uint32_t NextAddress(const NetworkConfig& config, std::uint32_t ip) {
  do {
    ++ip;
  } while ((ip & 0xFF) == 0 || (ip & 0xFF) == 0xFF || IsToolAddress(config, ip));
  return ip;
}

// Replaces only the first "%d", so "Cam %d-%d" with 3 gives "Cam 3-%d". A pattern without "%d"
// gives every copy the same name.
std::string ExpandName(const std::string& pattern, std::size_t number) {
  std::string out = pattern;
  std::size_t at = out.find("%d");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(number));
  return out;
}

// The modify requests a device takes unless told: the one the program sends
// for its family and type code (ONVIF devices, 900 and up, take none).
std::uint32_t DefaultModifyKinds(const Device& d) {
  // Checked in order, so an old family wins over the type code. Otherwise 100 gives New, 600 gives
  // Ex and 950 gives 0, and negative codes also get New.
  if (d.family == ProtocolFamily::Old) return static_cast<std::uint32_t>(ModifyKind::Old);
  if (d.typeCode >= kFirstExTypeCode && d.typeCode < kFirstOnvifTypeCode) return static_cast<std::uint32_t>(ModifyKind::Ex);
  if (d.typeCode < kFirstExTypeCode) return static_cast<std::uint32_t>(ModifyKind::New);
  return 0;
}

// The device library sessions a device takes unless told: device SDK
// sessions from 500 to 899 (the program upgrades 500 to 699 and 800 to 899
// through them), KEL sessions from 100 to 199 and below 0.
bool DefaultSdk(const Device& d) { return d.typeCode >= kFirstExTypeCode && d.typeCode < kFirstOnvifTypeCode; }
// A negative code such as -1, or a code from 100 to 199, takes KEL sessions. Since DefaultSdk
// covers only 500 to 899, the two never both hold for one code.
bool DefaultKel(const Device& d) { return d.typeCode < 0 || (d.typeCode >= 100 && d.typeCode < 200); }

// Runs on each expanded device after all keys are applied, so explicit values (marked by the has*
// flags) survive and derived values see the final fields. sdk and kel are settled before the
// install-time rule that reads them.
void ApplyServiceDefaults(const DeviceEntry& e, Device& d) {
  const FirmwareSettings firmware = DefaultFirmware(d.typeCode);
  if (!e.hasStream) d.upgrade.stream = firmware.stream;
  if (!e.hasProgress) d.upgrade.progress = firmware.progress;
  if (!e.hasReboot) d.upgrade.reboot = firmware.reboot;
  if (!e.hasModify) d.modifyKinds = DefaultModifyKinds(d);
  if (!e.hasSdk) d.session.sdk = DefaultSdk(d);
  if (!e.hasKel) d.session.kel = DefaultKel(d);
  if (!e.hasInstallTime && (d.session.sdk || d.session.kel)) d.upgrade.installMs = kLibraryInstallMs;
  if (!e.hasOnvifUser) d.onvif.userName = d.userName;
  if (!e.hasOnvifPassword) d.onvif.password = d.password;
  if (d.onvif.model.empty()) d.onvif.model = d.typeText;
  // A "late" web server with no web_delay of its own waits kDefaultLateWebMs, which is 3000 ms.
  if (d.Has(WebMisbehaviour::Late) && d.web.delayMs == 0) d.web.delayMs = kDefaultLateWebMs;
  // ONVIF lives on the web server's port.
  if (d.onvif.enabled) d.web.enabled = true;
}

// Checks an expanded device: its segment must exist, and its address must be nonzero, not start
// with 127, be below 224 in its first part, and not be a tool address.
bool CheckDevice(const NetworkConfig& config, const DeviceEntry& e, const Device& d, std::string& error) {
  bool segmentFound = false;
  // By this point FinishConfig has given an entry with no segment the first segment's name.
  for (const Segment& s : config.segments) segmentFound |= (s.name == d.segment);
  if (!segmentFound) return Fail(error, e.where, "no segment named \"" + d.segment + "\"");
  // Addresses are in host order, so the top byte is the first dotted part.
  std::uint32_t first = d.net.ip >> 24;
  if (d.net.ip == 0 || first == 127 || first >= 224)
    return Fail(error, e.where, "address " + DottedText(d.net.ip) + " cannot be a device address");
  if (IsToolAddress(config, d.net.ip))
    return Fail(error, e.where, "address " + DottedText(d.net.ip) + " belongs to the tool namespace");
  std::uint32_t from = d.modifyReply.fromIp;
  if (from != 0 && (from == d.net.ip || IsToolAddress(config, from) || (from >> 24) == 127 || (from >> 24) >= 224))
    return Fail(error, e.where, "modify_reply_from " + DottedText(from) + " cannot be a second device address");
  return true;
}

}  // namespace

// Fills `config` as it goes and stops at the first error, so on failure it holds the segments and
// entries read so far. A top-level "comment" key is ignored.
bool ParseConfig(const JsonValue& doc, NetworkConfig& config, std::string& error) {
  if (!doc.IsObject()) return Fail(error, "configuration", "expected an object");
  for (const auto& [key, value] : doc.Members()) {
    if (key == "segments") {
      if (!value.IsArray()) return Fail(error, "segments", "expected an array");
      for (std::size_t i = 0; i < value.Items().size(); ++i) {
        Segment seg;
        if (!ParseSegment(value.Items()[i], "segments[" + std::to_string(i) + "]", seg, error)) return false;
        config.segments.push_back(std::move(seg));
      }
    } else if (key == "devices") {
      if (!value.IsArray()) return Fail(error, "devices", "expected an array");
      for (std::size_t i = 0; i < value.Items().size(); ++i) {
        const JsonValue& item = value.Items()[i];
        DeviceEntry e;
        e.where = "devices[" + std::to_string(i) + "]";
        if (!item.IsObject()) return Fail(error, e.where, "expected an object");
        // Keys are applied in member order through ApplyDeviceKey, and the has* flags record which
        // ones were given, for FinishConfig to use.
        for (const auto& [k, v] : item.Members()) {
          if (!ApplyDeviceKey(e, k, v, error)) return false;
        }
        config.entries.push_back(std::move(e));
      }
    } else if (key == "comment") {
      continue;
    } else {
      return Fail(error, "configuration", "unknown key \"" + key + "\"");
    }
  }
  return true;
}

bool LoadConfigFile(const std::string& path, NetworkConfig& config, std::string& error) {
  // Reads in 64 KiB chunks. The last short read fails the stream but leaves a nonzero gcount, so
  // the loop appends it before stopping.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, path, "cannot be read");
  std::string text;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    // The size is checked after each chunk, so an oversized file is refused without being read to
    // its end.
    if (text.size() > kMaxJsonBytes) return Fail(error, path, "too large");
  }
  JsonValue doc;
  std::string jsonError;
  if (!ParseJson(text, doc, jsonError)) return Fail(error, path, jsonError);
  if (!ParseConfig(doc, config, error)) {
    // Puts the file path in front of the located message, for example "net.json: devices[2].ip:
    // expected a dotted IPv4 address".
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Turns one "key=value,..." option into a new entry. Every value is wrapped as JSON text, so
// numbers, booleans, ranges and sets use their text forms.
bool AddDeviceOption(const std::string& option, NetworkConfig& config, std::string& error) {
  DeviceEntry e;
  // The number counts entries already in the configuration, JSON ones included, so an option after
  // two JSON devices is "--device #3".
  e.where = "--device #" + std::to_string(config.entries.size() + 1);
  std::stringstream ss(option);
  std::string pair;
  while (std::getline(ss, pair, ',')) {
    // Empty pairs from ",," or a trailing comma are skipped. A value cannot contain a comma, but
    // it may contain '=', since only the first '=' splits the pair.
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    if (eq == std::string::npos || eq == 0) return Fail(error, e.where, "expected key=value, got \"" + pair + "\"");
    if (!ApplyDeviceKey(e, pair.substr(0, eq), JsonValue::MakeString(pair.substr(eq + 1)), error)) return false;
  }
  config.entries.push_back(std::move(e));
  return true;
}

bool FinishConfig(NetworkConfig& config, std::string& error) {
  // The default segment is added before the checks below, so it is validated like a configured
  // one.
  if (config.segments.empty()) config.segments.push_back(Segment{"seg0", {ToolAddress{kDefaultToolAddress, 24}}});
  if (config.segments.size() > kMaxSegments) return Fail(error, "segments", "at most 64");
  std::set<std::string> names;
  for (std::size_t i = 0; i < config.segments.size(); ++i) {
    const Segment& s = config.segments[i];
    std::string where = "segments[" + std::to_string(i) + "]";
    if (!ValidInterfaceName(s.name))
      return Fail(error, where, "name must be 1 to 15 letters, digits, '-' or '_' (it names an interface)");
    // std::set::insert returns false in .second for a name already present, which catches a name
    // used twice.
    if (!names.insert(s.name).second) return Fail(error, where, "segment \"" + s.name + "\" named twice");
  }
  // devices is rebuilt from entries on each call, so stale expansions do not accumulate.
  config.devices.clear();
  for (DeviceEntry& e : config.entries) {
    if (e.device.segment.empty()) e.device.segment = config.segments.front().name;
    if (e.device.net.mask == 0) e.device.net.mask = 0xFFFFFF00u;
    std::uint32_t ip = e.device.net.ip;
    // n counts copies within this entry, starting at 1. d.index counts devices across all entries,
    // so the second entry's first copy follows the first entry's last index.
    for (std::size_t n = 1; n <= e.count; ++n) {
      // The limit is tested before each device is built and counts devices across entries, so the
      // 10001st device fails.
      if (config.devices.size() >= kMaxDevices) return Fail(error, e.where, "more than 10000 devices");
      Device d = e.device;
      d.index = static_cast<int>(config.devices.size());
      d.net.ip = ip;
      std::uint32_t subnet = d.net.ip & d.net.mask;
      if (!e.hasGateway) d.net.gateway = subnet | 1;
      if (!e.hasDns) d.net.dns = d.net.gateway;
      // Generated devices get distinct MACs: the entry's own MAC (or the
      // default prefix) with the low three bytes counting up.
      std::uint32_t low = e.hasMac ? (std::uint32_t{d.mac[3]} << 16 | std::uint32_t{d.mac[4]} << 8 | d.mac[5]) +
                                         static_cast<std::uint32_t>(n - 1)
                                   : static_cast<std::uint32_t>(d.index + 1);
      // With a given MAC, copy n adds n - 1 to its low three bytes: 00:1A:2B:3C:4D:5E with count 3
      // yields ...4D:5E, ...4D:5F and ...4D:60. Without one, the low bytes are the global index
      // plus one under the default prefix.
      if (!e.hasMac) {
        d.mac[0] = kDefaultMacPrefix[0];
        d.mac[1] = kDefaultMacPrefix[1];
        d.mac[2] = kDefaultMacPrefix[2];
      }
      d.mac[3] = static_cast<std::uint8_t>(low >> 16);
      d.mac[4] = static_cast<std::uint8_t>(low >> 8);
      d.mac[5] = static_cast<std::uint8_t>(low);
      if (!e.hasName) d.name = "Device %d";
      // A given name has "%d" replaced by the copy number within the entry. The default "Device
      // %d" uses the global index plus one, so default names differ across entries.
      d.name = ExpandName(d.name, e.hasName ? n : static_cast<std::size_t>(d.index) + 1);
      if (d.firmware.empty()) d.firmware = "V1.0.0 build 240101";
      // Defaults and checks run per copy, after address, MAC and name are final, so CheckDevice
      // sees each copy's actual address.
      ApplyServiceDefaults(e, d);
      if (!CheckDevice(config, e, d, error)) return false;
      config.devices.push_back(std::move(d));
      // The next copy's address is derived from this one, skipping .0, .255 and tool addresses.
      ip = NextAddress(config, ip);
    }
  }
  return true;
}

}  // namespace tessaly::sim
