// The device the console works with: every text the window's device list
// shows for it, the protocol that found it and when it was found; and the
// fixed, documented fields its listings name (docs/cli.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/value_text.h"
#include "controls/sort_keys.h"
#include "discovery/device_rows.h"
#include "discovery/search_reply.h"
#include "discovery/search_sink.h"
#include "discovery/wire_format.h"

namespace tessaly::cli {

// Which reply made the row: SearchReplyOld, SearchReply, SearchReplyEx, or
// the ONVIF search.
enum class DeviceProtocol { kOld, kNew, kNewExtended, kOnvif };

// "old", "new", "new_extended", "onvif": the protocol field's values.
const wchar_t* ProtocolName(DeviceProtocol protocol);
// The protocol of what found a device, as the search engine reports it.
DeviceProtocol ProtocolFoundBy(FoundBy foundBy);
// The Old protocol fills the Old layout's 9 columns, the others the New 14.
ListLayout LayoutOf(DeviceProtocol protocol);

// One found device: its row number, and the other column texts as the
// window shows them, unchanged (the fields the Old layout has no column for
// stay empty; `fields.typeText` is the Model column, `fields.dhcp` "Open" or
// "Close").
struct ConsoleDevice {
  DeviceProtocol protocol = DeviceProtocol::kNew;
  std::int64_t foundAtUnixMs = 0;  // UTC, milliseconds since 1970-01-01
  std::wstring index;
  DeviceFields fields;
};

// A row as the search engine reports it: the texts in the column order of
// the protocol's layout (NewColumn or OldColumn). Missing texts read as
// empty; extra ones are ignored.
ConsoleDevice DeviceFromRow(const RowTexts& texts, DeviceProtocol protocol, std::int64_t foundAtUnixMs);

// The fields of every listing, in their fixed order.
enum class DeviceField {
  kIndex,
  kModel,
  kName,
  kFirmware,
  kIp,
  kNetmask,
  kGateway,
  kDns,
  kMac,
  kHttpPort,
  kRtspPort,
  kChannels,
  kDhcp,
  kTypeCode,
  kProtocol,
  kFoundAt,
};

// How a field's value is written in JSON: a number, true/false, or a string.
enum class FieldKind { kText, kNumber, kFlag, kTime };

struct FieldInfo {
  DeviceField field;
  const char* name;  // JSON member and CSV column: snake_case, stable
  FieldKind kind;
  const wchar_t* heading;  // the window's heading (or the console's own for the last two)
  bool inOldLayout;        // the Old layout has a column for it
};

// Every listing field in listing order.
const std::vector<FieldInfo>& ListingFields();
const FieldInfo& InfoOf(DeviceField field);

// True when the device's layout has the field (protocol and found_at always).
bool HasField(const ConsoleDevice& device, DeviceField field);

// The window's text of a field; protocol and found_at give their listing
// texts (ProtocolName, Iso8601Utc).
std::wstring FieldText(const ConsoleDevice& device, DeviceField field);

// The DHCP state: nothing for the Old layout; otherwise on unless the text
// is exactly "Close", as a row click reads it.
std::optional<bool> DhcpOn(const ConsoleDevice& device);

// The type code as the window reads it (leading decimal number, 0 without).
int TypeCodeOf(const ConsoleDevice& device);

// How a command names its device: by MAC (any form ParseMac reads) or by
// dotted IPv4 address.
struct DeviceSelector {
  std::optional<MacBytes> mac;
  std::optional<std::uint32_t> ip;
};
std::optional<DeviceSelector> ParseDeviceSelector(std::wstring_view text);
std::wstring SelectorText(const DeviceSelector& selector);

// The device whose MAC (read with ParseMac) or IP address text equals the
// selector's; the first in list order when several do. Nothing when none.
const ConsoleDevice* FindDevice(const std::vector<ConsoleDevice>& devices, const DeviceSelector& selector);

}  // namespace tessaly::cli
