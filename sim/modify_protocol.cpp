// Modify requests read at their offsets; the decision a device takes on one.
#include "sim/modify_protocol.h"

#include <algorithm>
#include <cstring>

#include "core/byte_io.h"
#include "netconfig/des.h"
#include "sim/discovery_protocol.h"

namespace tessaly::sim {

namespace {

// A text field read within its own bytes: a field with no zero byte ends at
// the field's end, never in the next field.
std::string FieldText(const std::uint8_t* data, std::size_t offset, std::size_t size) {
  // The reader spans only size bytes from offset, so the text cannot run into the next field.
  ByteReader r(data + offset, size);
  return r.cstring(0);
}

// Where a layout keeps its address texts; dns 0 = none.
struct AddressFields {
  std::size_t current;
  std::size_t newAddress;
  std::size_t netmask;
  std::size_t gateway;
  std::size_t dns;
  std::size_t size;
};

constexpr AddressFields kOldAddresses = {13, 61, 109, 157, 0, 48};
constexpr std::size_t kOldDhcp = 253;

constexpr AddressFields kNewAddresses = {13, 29, 45, 61, 77, 16};
constexpr std::size_t kNewMacBytes = 93;
constexpr std::size_t kNewHttpPort = 100;
constexpr std::size_t kNewRtspPort = 104;
constexpr std::size_t kNewMobilePort = 108;
constexpr std::size_t kNewDhcp = 112;

constexpr AddressFields kExAddresses = {50, 92, 108, 124, 140, 16};
constexpr std::size_t kExMacText = 66;
constexpr std::size_t kExMacTextSize = 18;
constexpr std::size_t kExDhcp = 88;
constexpr std::size_t kExHttpPort = 308;
constexpr std::size_t kExRtspPort = 312;
constexpr std::size_t kExMobilePort = 324;
constexpr std::size_t kExUserName = 360;
constexpr std::size_t kExPassword = 392;
constexpr std::size_t kExAccountSize = 32;
// The Ex reply keeps the request layout and puts its status byte here.
constexpr std::size_t kReplyStatusOffset = 13;

constexpr std::uint32_t kMaxPort = 65535;

void ReadAddresses(const std::uint8_t* data, const AddressFields& f, ModifyRequestFields& out) {
  out.currentAddress = FieldText(data, f.current, f.size);
  out.newAddress = FieldText(data, f.newAddress, f.size);
  out.netmask = FieldText(data, f.netmask, f.size);
  out.gateway = FieldText(data, f.gateway, f.size);
  if (f.dns != 0) out.dns = FieldText(data, f.dns, f.size);
}

bool HeaderIs(const std::uint8_t* data, const char* magic, std::uint8_t command) {
  return std::memcmp(data, magic, kMagicField) == 0 && data[kCommandOffset] == command;
}

bool UsableDeviceAddress(std::uint32_t ip) {
  std::uint32_t first = ip >> 24;
  return ip != 0 && first != 127 && first < 224 && (ip & 0xFF) != 0xFF;
}

// A mask passes only when its prefix length is above zero and the mask rebuilt from that length
// equals it.
bool ContiguousMask(std::uint32_t mask) {
  int prefix = MaskPrefixLength(mask);
  return prefix > 0 && PrefixMask(prefix) == mask;
}

// Static-address fields: all present and valid, or all absent (DHCP).
bool ReadStaticAddresses(const ModifyRequestFields& r, DeviceNetState& next, std::string& reason) {
  // dns starts from the current value, so an Old request, which never reads the DNS text, keeps
  // it; next is written only after every check passed.
  std::uint32_t ip = 0, mask = 0, gateway = 0, dns = next.dns;
  if (!ParseIpv4(r.newAddress, ip) || !UsableDeviceAddress(ip)) {
    reason = "new address \"" + r.newAddress + "\" unusable";
    return false;
  }
  if (!ParseIpv4(r.netmask, mask) || !ContiguousMask(mask)) {
    reason = "subnet mask \"" + r.netmask + "\" unusable";
    return false;
  }
  if (!ParseIpv4(r.gateway, gateway)) {
    reason = "gateway \"" + r.gateway + "\" unusable";
    return false;
  }
  if (r.kind != ModifyKind::Old && !ParseIpv4(r.dns, dns)) {
    reason = "DNS \"" + r.dns + "\" unusable";
    return false;
  }
  next.ip = ip;
  next.mask = mask;
  next.gateway = gateway;
  next.dns = dns;
  return true;
}

// Ports the sender filled: HTTP must be a real port; RTSP and mobile port 0
// means "not given" and keeps the old value.
void ReadPorts(const ModifyRequestFields& r, DeviceNetState& next) {
  if (r.kind == ModifyKind::Old) return;
  // A value outside 1..65535, including 0, keeps the current port.
  if (r.httpPort >= 1 && r.httpPort <= kMaxPort) next.httpPort = r.httpPort;
  if (r.rtspPort >= 1 && r.rtspPort <= kMaxPort) next.rtspPort = r.rtspPort;
  if (r.mobilePort >= 1 && r.mobilePort <= kMaxPort) next.mobilePort = r.mobilePort;
}

}  // namespace

// The layout is chosen by the exact request size together with its magic and command byte; any
// other size or header returns false. out is reset first, so fields of other layouts stay empty.
bool ParseModifyRequest(const std::uint8_t* data, std::size_t size, ModifyRequestFields& out) {
  if (size < kMagicField + 1) return false;
  out = ModifyRequestFields{};
  ByteReader r(data, size);
  if (size == kModifyRequestOldBytes && HeaderIs(data, kMagicOld, kCommandModify)) {
    out.kind = ModifyKind::Old;
    ReadAddresses(data, kOldAddresses, out);
    out.dhcp = r.u8(kOldDhcp);
  } else if (size == kModifyRequestBytes && HeaderIs(data, kMagicNew, kCommandModify)) {
    out.kind = ModifyKind::New;
    ReadAddresses(data, kNewAddresses, out);
    std::memcpy(out.macBytes.data(), data + kNewMacBytes, out.macBytes.size());
    out.httpPort = r.u32le(kNewHttpPort);
    out.rtspPort = r.u32le(kNewRtspPort);
    out.mobilePort = r.u32le(kNewMobilePort);
    out.dhcp = r.u8(kNewDhcp);
  } else if (size == kModifyRequestExBytes && HeaderIs(data, kMagicNew, kCommandModifyEx)) {
    out.kind = ModifyKind::Ex;
    ReadAddresses(data, kExAddresses, out);
    out.macText = FieldText(data, kExMacText, kExMacTextSize);
    out.dhcp = r.u8(kExDhcp);
    out.httpPort = r.u32le(kExHttpPort);
    out.rtspPort = r.u32le(kExRtspPort);
    out.mobilePort = r.u32le(kExMobilePort);
    out.userName = FieldText(data, kExUserName, kExAccountSize);
    std::memcpy(out.passwordCipher.data(), data + kExPassword, out.passwordCipher.size());
  } else {
    return false;
  }
  // Reports whether this reader's u8 and u32le reads stayed in bounds; the text fields go through
  // their own readers.
  return r.ok();
}

const char* ModifyKindRequestName(ModifyKind kind) {
  switch (kind) {
    case ModifyKind::Old: return "ModifyRequestOld";
    case ModifyKind::New: return "ModifyRequest";
    case ModifyKind::Ex: return "ModifyRequestEx";
  }
  return "?";
}

// The password is cut to one byte less than the field, so the field always ends in a zero byte,
// and the whole zero-filled field is enciphered.
std::array<std::uint8_t, kModifyPasswordFieldSize> EncipherModifyPassword(const std::string& password) {
  std::array<std::uint8_t, kModifyPasswordFieldSize> plain{};
  std::memcpy(plain.data(), password.data(), std::min(password.size(), plain.size() - 1));
  std::array<std::uint8_t, kModifyPasswordFieldSize> cipher{};
  DesEncrypt32(plain.data(), cipher.data());
  return cipher;
}

// Checks run in a fixed order and the first failure decides: kind taken, current address matching,
// Ex account, then static addresses or DHCP. The first two failures keep the default verdict and
// set only a reason.
ModifyPlan PlanModify(const Device& device, const ModifyRequestFields& request) {
  ModifyPlan plan;
  plan.next = device.net;
  if (!device.Takes(request.kind)) {
    plan.reason = "does not take this kind";
    return plan;
  }
  if (request.currentAddress != DottedText(device.net.ip)) {
    plan.reason = "names \"" + request.currentAddress + "\"";
    return plan;
  }
  if (request.kind == ModifyKind::Ex &&
      (request.userName != device.userName || request.passwordCipher != EncipherModifyPassword(device.password))) {
    plan.verdict = ModifyVerdict::WrongPassword;
    plan.reason = "account \"" + request.userName + "\" refused";
    return plan;
  }
  // Any non-empty address text makes the request static; every field it needs must then parse, so
  // a half-filled request is Invalid even with DHCP set.
  bool anyStatic = !request.newAddress.empty() || !request.netmask.empty() || !request.gateway.empty() ||
                   !request.dns.empty();
  if (anyStatic && !ReadStaticAddresses(request, plan.next, plan.reason)) {
    plan.verdict = ModifyVerdict::Invalid;
    return plan;
  }
  // A request with no address text must carry dhcp value exactly 1; any other value is Invalid.
  if (!anyStatic && request.dhcp != 1) {
    plan.verdict = ModifyVerdict::Invalid;
    plan.reason = "neither an address nor DHCP";
    return plan;
  }
  // Without a DHCP server on the cable, a device switched to DHCP keeps the
  // address it has, as if the server handed it out again.
  plan.next.dhcp = request.dhcp == 1;
  ReadPorts(request, plan.next);
  plan.verdict = ModifyVerdict::Accepted;
  return plan;
}

// Echoes the request at the Ex size, sets the status byte and clears the password field so the
// cipher is not sent back.
std::vector<std::uint8_t> BuildModifyReplyEx(const std::uint8_t* request, std::size_t size, std::uint8_t status) {
  ByteWriter w(kModifyRequestExBytes);
  // A shorter request fills only its own length of the reply.
  w.raw(0, request, std::min(size, kModifyRequestExBytes));
  w.u8(kReplyStatusOffset, status);
  w.clear(kExPassword, kExAccountSize);
  return std::move(w.bytes());
}

}  // namespace tessaly::sim
