// Names and text forms for the device model.
#include "sim/device.h"

#include <cstdio>

#include "core/byte_io.h"

namespace tessaly::sim {

namespace {

// Pairs an enum value with its configuration name. The tables below each drive both parsing and
// printing for their enum.
template <typename T>
struct NameEntry {
  T value;
  const char* name;
};

// Names are matched exactly, so case matters. Table order is also the order in which NamesOf
// prints them.
constexpr NameEntry<Misbehaviour> kMisbehaviourNames[] = {
    {Misbehaviour::Silent, "silent"},
    {Misbehaviour::Oversize, "oversize"},
    {Misbehaviour::Unterminated, "unterminated"},
    {Misbehaviour::BadMagic, "bad-magic"},
    {Misbehaviour::WrongFamily, "wrong-family"},
    {Misbehaviour::MacLowercase, "mac-lowercase"},
    {Misbehaviour::MacDashes, "mac-dashes"},
    {Misbehaviour::WrongCommand, "wrong-command"},
    {Misbehaviour::Short, "short"},
    {Misbehaviour::Twice, "twice"},
    {Misbehaviour::OnCue, "on-cue"},
};

// FamilyName and ParseFamily share this table, so a family listed here can be both parsed and
// printed.
constexpr NameEntry<ProtocolFamily> kFamilyNames[] = {
    {ProtocolFamily::Old, "old"},
    {ProtocolFamily::New, "new"},
    {ProtocolFamily::NewEx, "new-ex"},
    {ProtocolFamily::NewBoth, "new-both"},
};

constexpr NameEntry<ModifyKind> kModifyKindNames[] = {
    {ModifyKind::Old, "old"},
    {ModifyKind::New, "new"},
    {ModifyKind::Ex, "ex"},
};

constexpr NameEntry<WebMisbehaviour> kWebMisbehaviourNames[] = {
    {WebMisbehaviour::Refuse, "refuse"},
    {WebMisbehaviour::Late, "late"},
    {WebMisbehaviour::NeverClose, "never-close"},
    {WebMisbehaviour::HugeHeader, "huge-header"},
    {WebMisbehaviour::EndlessHeader, "endless-header"},
    {WebMisbehaviour::EndlessBody, "endless-body"},
};

constexpr NameEntry<WebQuery> kWebQueryNames[] = {
    {WebQuery::Authority, "authority"},
    {WebQuery::SerialNum, "serialnum"},
    {WebQuery::LongSesn, "longsesn"},
};

constexpr NameEntry<OnvifQuirk> kOnvifQuirkNames[] = {
    {OnvifQuirk::NvtOnly, "nvt-only"},
    {OnvifQuirk::DeviceOnly, "device-only"},
    {OnvifQuirk::NoLineBreaks, "no-line-breaks"},
    {OnvifQuirk::HttpDigest, "http-digest"},
    {OnvifQuirk::AnonymousReads, "anonymous-reads"},
    {OnvifQuirk::RefuseChanges, "refuse-changes"},
};

constexpr NameEntry<UpgradeMisbehaviour> kUpgradeMisbehaviourNames[] = {
    {UpgradeMisbehaviour::NoAnswer, "no-answer"},
    {UpgradeMisbehaviour::Cut, "cut"},
    {UpgradeMisbehaviour::NoAt, "no-at"},
    {UpgradeMisbehaviour::NoFinalReply, "no-final-reply"},
    {UpgradeMisbehaviour::NeverBack, "never-back"},
    {UpgradeMisbehaviour::Stuck, "stuck"},
    {UpgradeMisbehaviour::Overshoot, "overshoot"},
    {UpgradeMisbehaviour::SlowReader, "slow-reader"},
};

// FirmwareStreamName looks up its text here, and ParseFirmwareStream accepts the same three names.
constexpr NameEntry<FirmwareStream> kFirmwareStreamNames[] = {
    {FirmwareStream::None, "none"},
    {FirmwareStream::Plain, "plain"},
    {FirmwareStream::Sized, "sized"},
};

constexpr NameEntry<RebootTiming> kRebootTimingNames[] = {
    {RebootTiming::AtOnce, "at-once"},
    {RebootTiming::AfterDelay, "after-delay"},
    {RebootTiming::AfterInstall, "after-install"},
};

constexpr NameEntry<SessionMisbehaviour> kSessionMisbehaviourNames[] = {
    {SessionMisbehaviour::RefuseLogin, "refuse-login"},
    {SessionMisbehaviour::StallLogin, "stall-login"},
    {SessionMisbehaviour::Stall, "stall"},
    {SessionMisbehaviour::Drop, "drop"},
    {SessionMisbehaviour::RefuseUpgrade, "refuse-upgrade"},
    {SessionMisbehaviour::DropOnUpgrade, "drop-on-upgrade"},
    {SessionMisbehaviour::StallUpgrade, "stall-upgrade"},
    {SessionMisbehaviour::DropUpgrade, "drop-upgrade"},
    {SessionMisbehaviour::FailUpgrade, "fail-upgrade"},
    {SessionMisbehaviour::NoReboot, "no-reboot"},
};

// Linear search for an exact match. With no match, `out` is left untouched and the function
// returns false.
template <typename T, std::size_t N>
bool ParseName(const NameEntry<T> (&table)[N], const std::string& text, T& out) {
  for (const auto& e : table) {
    if (text == e.name) {
      out = e.value;
      return true;
    }
  }
  return false;
}

// Lists the names whose bits are in `set`, comma-separated and in table order rather than the
// order they were written. Bits with no table entry are left out, and an empty set gives "".
template <typename T, std::size_t N>
std::string NamesOf(const NameEntry<T> (&table)[N], std::uint32_t set) {
  std::string out;
  for (const auto& e : table) {
    if (set & static_cast<std::uint32_t>(e.value)) {
      if (!out.empty()) out += ',';
      out += e.name;
    }
  }
  return out;
}

// Returns a hex digit's value in either case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A value not found in the table gives "?" rather than a null pointer.
const char* FamilyName(ProtocolFamily f) {
  for (const auto& e : kFamilyNames) {
    if (e.value == f) return e.name;
  }
  return "?";
}

bool ParseFamily(const std::string& text, ProtocolFamily& out) { return ParseName(kFamilyNames, text, out); }
bool ParseMisbehaviour(const std::string& text, Misbehaviour& out) { return ParseName(kMisbehaviourNames, text, out); }
bool ParseModifyKind(const std::string& text, ModifyKind& out) { return ParseName(kModifyKindNames, text, out); }
bool ParseWebMisbehaviour(const std::string& text, WebMisbehaviour& out) {
  return ParseName(kWebMisbehaviourNames, text, out);
}
bool ParseWebQuery(const std::string& text, WebQuery& out) { return ParseName(kWebQueryNames, text, out); }
bool ParseOnvifQuirk(const std::string& text, OnvifQuirk& out) { return ParseName(kOnvifQuirkNames, text, out); }
bool ParseUpgradeMisbehaviour(const std::string& text, UpgradeMisbehaviour& out) {
  return ParseName(kUpgradeMisbehaviourNames, text, out);
}
bool ParseFirmwareStream(const std::string& text, FirmwareStream& out) {
  return ParseName(kFirmwareStreamNames, text, out);
}

bool ParseRebootTiming(const std::string& text, RebootTiming& out) { return ParseName(kRebootTimingNames, text, out); }

const char* FirmwareStreamName(FirmwareStream stream) {
  for (const auto& e : kFirmwareStreamNames) {
    if (e.value == stream) return e.name;
  }
  return "?";
}

bool ParseSessionMisbehaviour(const std::string& text, SessionMisbehaviour& out) {
  return ParseName(kSessionMisbehaviourNames, text, out);
}

std::string MisbehaviourNames(std::uint32_t set) { return NamesOf(kMisbehaviourNames, set); }
std::string ModifyKindNames(std::uint32_t set) { return NamesOf(kModifyKindNames, set); }
std::string WebMisbehaviourNames(std::uint32_t set) { return NamesOf(kWebMisbehaviourNames, set); }
std::string OnvifQuirkNames(std::uint32_t set) { return NamesOf(kOnvifQuirkNames, set); }
std::string UpgradeMisbehaviourNames(std::uint32_t set) { return NamesOf(kUpgradeMisbehaviourNames, set); }
std::string SessionMisbehaviourNames(std::uint32_t set) { return NamesOf(kSessionMisbehaviourNames, set); }

// 18 bytes hold 17 characters plus the terminating zero. The output uses upper case and colons,
// for example 02:54:53:00:00:01.
std::string MacText(const std::array<std::uint8_t, 6>& mac) {
  char buf[18];
  std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
  return buf;
}

// Needs exactly 17 characters: six hex pairs in either case, with each of the five separators
// checked on its own as ':' or '-', so a mixed "00-1A:2B:3C:4D:5E" also passes.
bool ParseMac(const std::string& text, std::array<std::uint8_t, 6>& out) {
  if (text.size() != 17) return false;
  for (int i = 0; i < 6; ++i) {
    int hi = HexDigit(text[i * 3]);
    int lo = HexDigit(text[i * 3 + 1]);
    if (hi < 0 || lo < 0) return false;
    // The sixth pair has no separator after it, and i < 5 keeps the check off the character past
    // the last pair.
    if (i < 5 && text[i * 3 + 2] != ':' && text[i * 3 + 2] != '-') return false;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

bool ParseIpv4(const std::string& text, std::uint32_t& out) {
  std::uint32_t value = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    std::size_t start = pos;
    unsigned n = 0;
    // Stopping after three digits makes "1234.0.0.0" fail at the dot check, since the fourth digit
    // stands where a dot must be.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
      n = n * 10 + (text[pos] - '0');
      ++pos;
    }
    if (pos == start || n > 255) return false;
    value = (value << 8) | n;
  }
  if (pos != text.size()) return false;
  out = value;
  return true;
}

int MaskPrefixLength(std::uint32_t mask) {
  int n = 0;
  while (n < 32 && (mask & (0x80000000u >> n))) ++n;
  return n;
}

// Lengths at or past the ends are clamped: 0 or less gives 0, and 32 or more gives all ones. The
// guard matters because shifting a 32-bit value by 32 is undefined in C++; 24 gives ~0xFF, which
// is 0xFFFFFF00.
std::uint32_t PrefixMask(int prefixLength) {
  if (prefixLength <= 0) return 0;
  if (prefixLength >= 32) return 0xFFFFFFFFu;
  return ~(0xFFFFFFFFu >> prefixLength);
}

// Builds "#", the index, the name, then the address in DottedText's form inside parentheses, so
// devices with equal names can still be told apart.
std::string DeviceLabel(const Device& d) {
  return "#" + std::to_string(d.index) + " " + d.name + " (" + DottedText(d.net.ip) + ")";
}

}  // namespace tessaly::sim
