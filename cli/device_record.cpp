// The console's device record and its listing fields.
#include "cli/device_record.h"

#include "cli/iso_time.h"
#include "netconfig/validation.h"

namespace tessaly::cli {

namespace {

const std::wstring& Column(const RowTexts& texts, int column) {
  static const std::wstring kEmpty;
  const auto at = static_cast<std::size_t>(column);
  return at < texts.size() ? texts[at] : kEmpty;
}

// The member that holds a field's window text; null for the two fields the
// console adds.
const std::wstring* TextOf(const ConsoleDevice& d, DeviceField field) {
  switch (field) {
    case DeviceField::kIndex: return &d.index;
    case DeviceField::kModel: return &d.model;
    case DeviceField::kName: return &d.name;
    case DeviceField::kFirmware: return &d.firmware;
    case DeviceField::kIp: return &d.ip;
    case DeviceField::kNetmask: return &d.netmask;
    case DeviceField::kGateway: return &d.gateway;
    case DeviceField::kDns: return &d.dns;
    case DeviceField::kMac: return &d.mac;
    case DeviceField::kHttpPort: return &d.httpPort;
    case DeviceField::kRtspPort: return &d.rtspPort;
    case DeviceField::kChannels: return &d.channels;
    case DeviceField::kDhcp: return &d.dhcp;
    case DeviceField::kTypeCode: return &d.typeCode;
    case DeviceField::kProtocol:
    case DeviceField::kFoundAt:
      break;
  }
  return nullptr;
}

}  // namespace

const wchar_t* ProtocolName(DeviceProtocol protocol) {
  switch (protocol) {
    case DeviceProtocol::kOld: return L"old";
    case DeviceProtocol::kNew: return L"new";
    case DeviceProtocol::kNewExtended: return L"new_extended";
    case DeviceProtocol::kOnvif: return L"onvif";
  }
  return L"";
}

ListLayout LayoutOf(DeviceProtocol protocol) {
  return protocol == DeviceProtocol::kOld ? ListLayout::Old : ListLayout::New;
}

ConsoleDevice DeviceFromRow(const RowTexts& t, DeviceProtocol protocol, std::int64_t foundAtUnixMs) {
  ConsoleDevice d;
  d.protocol = protocol;
  d.foundAtUnixMs = foundAtUnixMs;
  if (LayoutOf(protocol) == ListLayout::Old) {
    d.index = Column(t, kOldIndex);
    d.model = Column(t, kOldModel);
    d.name = Column(t, kOldName);
    d.ip = Column(t, kOldIp);
    d.netmask = Column(t, kOldNetmask);
    d.mac = Column(t, kOldMac);
    d.httpPort = Column(t, kOldHttpPort);
    d.rtspPort = Column(t, kOldRtspPort);
    d.channels = Column(t, kOldChannels);
    return d;
  }
  d.index = Column(t, kNewIndex);
  d.model = Column(t, kNewModel);
  d.name = Column(t, kNewName);
  d.firmware = Column(t, kNewFirmware);
  d.ip = Column(t, kNewIp);
  d.netmask = Column(t, kNewNetmask);
  d.gateway = Column(t, kNewGateway);
  d.dns = Column(t, kNewDns);
  d.mac = Column(t, kNewMac);
  d.httpPort = Column(t, kNewHttpPort);
  d.rtspPort = Column(t, kNewRtspPort);
  d.channels = Column(t, kNewChannels);
  d.dhcp = Column(t, kNewDhcp);
  d.typeCode = Column(t, kNewType);
  return d;
}

const std::vector<FieldInfo>& DeviceFields() {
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

const FieldInfo& InfoOf(DeviceField field) { return DeviceFields()[static_cast<std::size_t>(field)]; }

bool HasField(const ConsoleDevice& device, DeviceField field) {
  return LayoutOf(device.protocol) == ListLayout::New || InfoOf(field).inOldLayout;
}

std::wstring FieldText(const ConsoleDevice& device, DeviceField field) {
  if (field == DeviceField::kProtocol) return ProtocolName(device.protocol);
  if (field == DeviceField::kFoundAt) return Iso8601Utc(device.foundAtUnixMs);
  return *TextOf(device, field);
}

std::optional<bool> DhcpOn(const ConsoleDevice& device) {
  if (!HasField(device, DeviceField::kDhcp)) return std::nullopt;
  return device.dhcp != kDhcpCloseText;
}

int TypeCodeOf(const ConsoleDevice& device) { return ReadFieldInteger(device.typeCode); }

std::optional<DeviceSelector> ParseDeviceSelector(std::wstring_view text) {
  DeviceSelector selector;
  if ((selector.mac = ParseMac(text)) || (selector.ip = ParseIpv4(text))) return selector;
  return std::nullopt;
}

std::wstring SelectorText(const DeviceSelector& selector) {
  return selector.mac ? MacText(*selector.mac) : Ipv4Text(selector.ip.value_or(0));
}

const ConsoleDevice* FindDevice(const std::vector<ConsoleDevice>& devices, const DeviceSelector& selector) {
  for (const ConsoleDevice& device : devices) {
    if (selector.mac && ParseMac(device.mac) == selector.mac) return &device;
    if (selector.ip && ParseIpv4(device.ip) == selector.ip) return &device;
  }
  return nullptr;
}

}  // namespace tessaly::cli
