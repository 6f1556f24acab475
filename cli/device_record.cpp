// The console's device record and its listing fields.
#include "cli/device_record.h"

#include "cli/iso_time.h"
#include "netconfig/validation.h"

namespace tessaly::cli {

namespace {

// Reads one column text by position and returns a reference to a shared static empty string when
// the row is too short, so a 5-text row asked for column 7 yields "" instead of reading past the
// end. A negative column converts to a huge size_t and also reads as empty. The static keeps the
// returned reference valid after the call.
const std::wstring& Column(const RowTexts& texts, int column) {
  static const std::wstring kEmpty;
  const auto at = static_cast<std::size_t>(column);
  return at < texts.size() ? texts[at] : kEmpty;
}

// The member that holds a field's window text; null for the two fields the
// console adds.
const std::wstring* TextOf(const ConsoleDevice& d, DeviceField field) {
  const DeviceFields& f = d.fields;
  switch (field) {
    case DeviceField::kIndex: return &d.index;
    case DeviceField::kModel: return &f.typeText;
    case DeviceField::kName: return &f.name;
    case DeviceField::kFirmware: return &f.firmware;
    case DeviceField::kIp: return &f.ip;
    case DeviceField::kNetmask: return &f.netmask;
    case DeviceField::kGateway: return &f.gateway;
    case DeviceField::kDns: return &f.dns;
    case DeviceField::kMac: return &f.mac;
    case DeviceField::kHttpPort: return &f.httpPort;
    case DeviceField::kRtspPort: return &f.rtspPort;
    case DeviceField::kChannels: return &f.channels;
    case DeviceField::kDhcp: return &f.dhcp;
    case DeviceField::kTypeCode: return &f.typeCode;
    // FieldText answers these two fields itself before it calls TextOf, so its dereference never
    // meets this null pointer.
    case DeviceField::kProtocol:
    case DeviceField::kFoundAt: break;
  }
  return nullptr;
}

}  // namespace

// Returns an empty text for a value outside the four enumerators.
const wchar_t* ProtocolName(DeviceProtocol protocol) {
  switch (protocol) {
    case DeviceProtocol::kOld: return L"old";
    case DeviceProtocol::kNew: return L"new";
    case DeviceProtocol::kNewExtended: return L"new_extended";
    case DeviceProtocol::kOnvif: return L"onvif";
  }
  return L"";
}

// The engine's kPrimary reply is the New protocol. A value outside the enum falls back to kNew,
// the same default ConsoleDevice starts with.
DeviceProtocol ProtocolFoundBy(FoundBy foundBy) {
  switch (foundBy) {
    case FoundBy::kOld: return DeviceProtocol::kOld;
    case FoundBy::kPrimary: return DeviceProtocol::kNew;
    case FoundBy::kExtended: return DeviceProtocol::kNewExtended;
    case FoundBy::kOnvif: return DeviceProtocol::kOnvif;
  }
  return DeviceProtocol::kNew;
}

// Only kOld maps to the Old layout; kNew, kNewExtended and kOnvif all share the New layout's
// columns.
ListLayout LayoutOf(DeviceProtocol protocol) {
  return protocol == DeviceProtocol::kOld ? ListLayout::Old : ListLayout::New;
}

// The index is kept apart from `fields` because it is a listing field of its own. Each text is
// taken through Column, so a short row leaves the remaining fields empty.
ConsoleDevice DeviceFromRow(const RowTexts& t, DeviceProtocol protocol, std::int64_t foundAtUnixMs) {
  ConsoleDevice d;
  d.protocol = protocol;
  d.foundAtUnixMs = foundAtUnixMs;
  DeviceFields& f = d.fields;
  if (LayoutOf(protocol) == ListLayout::Old) {
    d.index = Column(t, kOldIndex);
    // The values are positional, in the same member order as the New branch below. The five empty
    // strings fill firmware, gateway, DNS, DHCP and type code, which are exactly the entries
    // ListingFields marks with inOldLayout false.
    f = {Column(t, kOldModel),
         Column(t, kOldName),
         L"",
         Column(t, kOldIp),
         Column(t, kOldNetmask),
         L"",
         L"",
         Column(t, kOldMac),
         Column(t, kOldHttpPort),
         Column(t, kOldRtspPort),
         Column(t, kOldChannels),
         L"",
         L""};
    return d;
  }
  d.index = Column(t, kNewIndex);
  f = {Column(t, kNewModel),    Column(t, kNewName),     Column(t, kNewFirmware), Column(t, kNewIp),
       Column(t, kNewNetmask),  Column(t, kNewGateway),  Column(t, kNewDns),      Column(t, kNewMac),
       Column(t, kNewHttpPort), Column(t, kNewRtspPort), Column(t, kNewChannels), Column(t, kNewDhcp),
       Column(t, kNewType)};
  return d;
}

// Built once, on first call. Entries must stay in DeviceField order, because InfoOf indexes this
// vector by the enum's numeric value; reordering one without the other gives fields the wrong
// names and kinds.
const std::vector<FieldInfo>& ListingFields() {
  static const std::vector<FieldInfo> kFields = {
      {DeviceField::kIndex, "index", FieldKind::kNumber, L"Index", true},
      {DeviceField::kModel, "model", FieldKind::kText, L"Model", true},
      {DeviceField::kName, "name", FieldKind::kText, L"Device Name", true},
      {DeviceField::kFirmware, "firmware", FieldKind::kText, L"Firmware Version", false},
      {DeviceField::kIp, "ip", FieldKind::kText, L"IP address", true},
      {DeviceField::kNetmask, "netmask", FieldKind::kText, L"Subnet Mask", true},
      {DeviceField::kGateway, "gateway", FieldKind::kText, L"GateWay", false},
      {DeviceField::kDns, "dns", FieldKind::kText, L"DNS", false},
      {DeviceField::kMac, "mac", FieldKind::kText, L"MAC", true},
      {DeviceField::kHttpPort, "http_port", FieldKind::kNumber, L"HTTP Port", true},
      {DeviceField::kRtspPort, "rtsp_port", FieldKind::kNumber, L"RTSP Port", true},
      {DeviceField::kChannels, "channels", FieldKind::kNumber, L"Channels", true},
      {DeviceField::kDhcp, "dhcp", FieldKind::kFlag, L"DHCP Enable", false},
      {DeviceField::kTypeCode, "type_code", FieldKind::kNumber, L"Type", false},
      {DeviceField::kProtocol, "protocol", FieldKind::kText, L"Protocol", true},
      {DeviceField::kFoundAt, "found_at", FieldKind::kTime, L"Found at", true},
  };
  return kFields;
}

// Direct index lookup: kIp has the value 4, so it returns the fifth entry, "ip".
const FieldInfo& InfoOf(DeviceField field) { return ListingFields()[static_cast<std::size_t>(field)]; }

// A New-layout device has every field. An Old one has only the fields marked inOldLayout; protocol
// and found_at are marked true, so they are always present. For example, an Old device's gateway
// gives false.
bool HasField(const ConsoleDevice& device, DeviceField field) {
  return LayoutOf(device.protocol) == ListLayout::New || InfoOf(field).inOldLayout;
}

// For a field the layout lacks, this returns the empty text DeviceFromRow stored there.
std::wstring FieldText(const ConsoleDevice& device, DeviceField field) {
  if (field == DeviceField::kProtocol) return ProtocolName(device.protocol);
  if (field == DeviceField::kFoundAt) return Iso8601Utc(device.foundAtUnixMs);
  return *TextOf(device, field);
}

std::optional<bool> DhcpOn(const ConsoleDevice& device) {
  if (!HasField(device, DeviceField::kDhcp)) return std::nullopt;
  // Any text other than the close text counts as on, including an empty DHCP text in a New row.
  return device.fields.dhcp != kDhcpCloseText;
}

int TypeCodeOf(const ConsoleDevice& device) { return ReadFieldInteger(device.fields.typeCode); }

// The MAC is tried first, and the short-circuit `||` parses the IP only when that fails, so a
// returned selector has exactly one of the two set.
std::optional<DeviceSelector> ParseDeviceSelector(std::wstring_view text) {
  DeviceSelector selector;
  if ((selector.mac = ParseMac(text)) || (selector.ip = ParseIpv4(text))) return selector;
  return std::nullopt;
}

std::wstring SelectorText(const DeviceSelector& selector) {
  // value_or(0) is reached only for a selector with neither member set, which ParseDeviceSelector
  // never returns.
  return selector.mac ? MacText(*selector.mac) : Ipv4Text(selector.ip.value_or(0));
}

// Each device's texts are parsed afresh, so a device showing "00-1A-2B-3C-4D-5E" matches a
// selector given as "001A2B3C4D5E". A device text that fails to parse gives nullopt, which never
// equals an engaged selector member. The pointer is valid only while `devices` is unchanged.
const ConsoleDevice* FindDevice(const std::vector<ConsoleDevice>& devices, const DeviceSelector& selector) {
  for (const ConsoleDevice& device : devices) {
    if (selector.mac && ParseMac(device.fields.mac) == selector.mac) return &device;
    if (selector.ip && ParseIpv4(device.fields.ip) == selector.ip) return &device;
  }
  return nullptr;
}

}  // namespace tessaly::cli
