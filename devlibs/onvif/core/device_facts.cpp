// Type code, name, MAC and service address rules of a discovered device.
#include "devlibs/onvif/core/device_facts.h"

#include "core/dotted_address.h"
#include "devlibs/onvif/core/ipv4.h"

namespace tessaly::onvif {

namespace {

// Folds only ASCII A to Z; every other byte, including each byte of a UTF-8 sequence, passes
// through unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `text` begins with `prefix` under ASCII case folding; an empty prefix always matches,
// and a prefix longer than the text never does.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// Value 0 to 15 of one hex digit in either case, or -1 for any other character, which callers
// treat as not hex.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// True when any item equals any wanted name, ignoring case; an empty item list gives false.
bool AnyOf(const std::vector<std::string>& items, std::initializer_list<std::string_view> wanted) {
  for (const std::string& item : items) {
    for (std::string_view name : wanted) {
      if (EqualsNoCase(item, name)) return true;
    }
  }
  return false;
}

// The values of every "onvif://www.onvif.org/type/..." scope.
std::vector<std::string> TypeScopes(const std::vector<std::string>& scopes) {
  static constexpr std::string_view kTypeScope = "onvif://www.onvif.org/type/";
  std::vector<std::string> values;
  for (const std::string& scope : scopes) {
    if (StartsWithNoCase(scope, kTypeScope)) values.push_back(scope.substr(kTypeScope.size()));
  }
  return values;
}

}  // namespace

std::int32_t TypeCodeFor(const std::vector<std::string>& types, const std::vector<std::string>& scopes) {
  // The order of the three checks settles ties: recorder before decoder before camera, and the
  // first group that matches returns; a device matching none falls through to kTypeOther.
  const std::vector<std::string> typeScopes = TypeScopes(scopes);
  if (AnyOf(types, {"NetworkVideoStorage", "NetworkVideoRecorder"}) ||
      AnyOf(typeScopes, {"NVR", "Network_Video_Storage", "NetworkVideoStorage", "video_recorder", "recorder",
                         "Network_Video_Recorder", "DVR"})) {
    return kTypeRecorder;
  }
  if (AnyOf(types, {"NetworkVideoDisplay", "NetworkVideoDecoder"}) ||
      AnyOf(typeScopes, {"video_decoder", "Network_Video_Decoder", "NetworkVideoDecoder", "NVD", "decoder",
                         "Network_Video_Display", "display"})) {
    return kTypeDecoder;
  }
  if (AnyOf(types, {"NetworkVideoTransmitter"}) ||
      AnyOf(typeScopes, {"video_encoder", "Network_Video_Transmitter", "NetworkVideoTransmitter", "NVT", "ptz",
                         "encoder", "camera"})) {
    return kTypeCamera;
  }
  return kTypeOther;
}

std::string ScopeValue(const std::vector<std::string>& scopes, std::string_view prefix) {
  for (const std::string& scope : scopes) {
    // A scope equal to the prefix, with nothing after it, is skipped so a later scope with the
    // same prefix can still give a value.
    if (scope.size() <= prefix.size() || !StartsWithNoCase(scope, prefix)) continue;
    // RFC 3986 section 2.1 percent-encoding; a broken escape stays as it is.
    const std::string_view raw = std::string_view(scope).substr(prefix.size());
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Needs two hex digits after '%' inside the text, so "Front%20Door" becomes "Front Door"
      // while "%2G" or a trailing "%4" is copied as written.
      if (raw[i] == '%' && i + 2 < raw.size() && HexDigit(raw[i + 1]) >= 0 && HexDigit(raw[i + 2]) >= 0) {
        value.push_back(static_cast<char>(HexDigit(raw[i + 1]) * 16 + HexDigit(raw[i + 2])));
        i += 2;
      } else {
        value.push_back(raw[i]);
      }
    }
    return value;
  }
  return {};
}

std::string MacText(std::string_view hwAddress) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (char c : hwAddress) {
    // Separators are skipped wherever they appear, so their position and count do not matter.
    if (c == ':' || c == '-' || c == '.' || c == ' ') continue;
    const int value = HexDigit(c);
    // Any non-hex character, or a thirteenth digit, fails the whole text at once.
    if (value < 0 || digits.size() >= 12) return {};
    digits.push_back(kHex[value]);
  }
  return digits.size() == 12 ? digits : std::string();
}

bool ParseServiceAddress(std::string_view url, ServiceAddress& address) {
  static constexpr std::string_view kScheme = "http://";
  if (!StartsWithNoCase(url, kScheme)) return false;
  url.remove_prefix(kScheme.size());
  // An IPv6 literal keeps its brackets; it is only ever replaced by an
  // IPv4 address (ChooseServiceAddress).
  const std::size_t hostEnd = !url.empty() && url[0] == '[' ? url.find(']') + 1 : url.find_first_of(":/?#");
  if (hostEnd == 0) return false;
  ServiceAddress parsed;
  parsed.host = std::string(url.substr(0, hostEnd));
  if (parsed.host.empty() || parsed.host.find_first_of("@ ") != std::string::npos) return false;
  std::string_view rest = hostEnd == std::string_view::npos ? std::string_view() : url.substr(hostEnd);
  parsed.port = 80;
  if (!rest.empty() && rest[0] == ':') {
    rest.remove_prefix(1);
    int port = 0;
    std::size_t digits = 0;
    // At most five digits are read, and the range check then refuses ":", ":0" and ":70000".
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 5) {
      port = port * 10 + (rest[digits] - '0');
      ++digits;
    }
    if (digits == 0 || port < 1 || port > 65535) return false;
    rest.remove_prefix(digits);
    parsed.port = port;
  }
  parsed.path = rest.empty() || rest[0] != '/' ? "/" + std::string(rest) : std::string(rest);
  // `address` is written only here, so a failed parse leaves the caller's value untouched.
  address = std::move(parsed);
  return true;
}

bool ChooseServiceAddress(const std::vector<std::string>& xaddrs, std::string_view preferredHost,
                          ServiceAddress& address) {
  bool found = false;
  bool foundOther = false;
  ServiceAddress other;
  for (const std::string& xaddr : xaddrs) {
    ServiceAddress candidate;
    std::uint32_t ip = 0;
    if (!ParseServiceAddress(xaddr, candidate)) continue;
    if (!ParseDottedAddress(candidate.host, ip)) {
      // Only the first HTTP address whose host is not dotted IPv4 is kept, as the last-resort
      // candidate.
      if (!foundOther) other = std::move(candidate);
      foundOther = true;
      continue;
    }
    // Plain text comparison, so the preferred host must be written exactly as in the XAddr.
    if (candidate.host == preferredHost) {
      address = std::move(candidate);
      return true;
    }
    // The first IPv4 candidate is held but the loop goes on, since a later XAddr may name the
    // preferred host.
    if (!found) {
      address = std::move(candidate);
      found = true;
    }
  }
  // Only a host name or an IPv6 literal: the same service at the address
  // the answer came from.
  std::uint32_t sender = 0;
  // The substitution happens only when the preferred host is itself dotted IPv4; otherwise false
  // is returned and `address` is never written.
  if (!found && foundOther && ParseDottedAddress(preferredHost, sender)) {
    address = std::move(other);
    address.host = std::string(preferredHost);
    found = true;
  }
  return found;
}

DeviceFacts FactsFromDiscovery(const DiscoveredService& service, std::string_view senderAddress) {
  DeviceFacts facts;
  facts.typeCode = TypeCodeFor(service.types, service.scopes);
  facts.name = ScopeValue(service.scopes, kNameScope);
  if (facts.name.empty()) facts.name = ScopeValue(service.scopes, kHardwareScope);
  facts.mac = MacText(ScopeValue(service.scopes, kMacScope));
  if (facts.mac.empty()) facts.mac = MacText(ScopeValue(service.scopes, kMacAddressScope));
  ServiceAddress address;
  // With no usable XAddr the UDP sender becomes the IP and the port stays 0, the unknown value of
  // DeviceFacts.
  if (ChooseServiceAddress(service.xaddrs, senderAddress, address)) {
    facts.ip = address.host;
    facts.port = address.port;
  } else {
    facts.ip = std::string(senderAddress);
  }
  return facts;
}

}  // namespace tessaly::onvif
