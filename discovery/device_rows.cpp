// Device list rows from decoded replies and ONVIF records.
#include "discovery/device_rows.h"

#include "core/dotted_address.h"
#include "discovery/onvif_record.h"

namespace tessaly {

namespace {

// A column the row does not have matches nothing, not even an empty key.
bool ColumnEquals(const RowTexts& row, int column, const std::wstring& text) {
  // A negative column becomes a huge size_t, so it fails the bound check like a missing one.
  return static_cast<std::size_t>(column) < row.size() && row[static_cast<std::size_t>(column)] == text;
}

}  // namespace

// The widest address, and the widest MAC text: 'D' is the widest hex digit
// in the usual faces (digits share one width).
constexpr wchar_t kWidestAddress[] = L"255.255.255.255";
// Widest texts the address and MAC columns are sized by.
constexpr wchar_t kWidestMac[] = L"DD:DD:DD:DD:DD:DD";

// Built once; the column order must match BuildRowTexts and the kNew and kOld column index
// constants.
const std::vector<ListColumn>& ColumnsOf(ListLayout layout) {
  static const std::vector<ListColumn> kNew = {
      {L"Index", 50},
      {L"Model", 80},
      {L"Device Name", 100},
      {L"Firmware Version", 150},
      {L"IP address", 100, kWidestAddress},
      {L"Subnet Mask", 100, kWidestAddress},
      {L"GateWay", 100, kWidestAddress},
      {L"DNS", 100, kWidestAddress},
      {L"MAC", 100, kWidestMac},
      {L"HTTP Port", 80},
      {L"RTSP Port", 80},
      {L"Channels", 80},
      {L"DHCP Enable", 80},
      {L"Type", 80},
  };
  static const std::vector<ListColumn> kOld = {
      {L"Index", 50},
      {L"Model", 80},
      {L"Device Name", 100},
      {L"IP address", 100, kWidestAddress},
      {L"Subnet Mask", 100, kWidestAddress},
      {L"MAC", 100, kWidestMac},
      {L"HTTP Port", 80},
      {L"RTSP Port", 80},
      {L"Channels", 80},
  };
  // Any layout other than Old gets the new columns.
  return layout == ListLayout::Old ? kOld : kNew;
}

std::size_t ColumnCountOf(ListLayout layout) { return layout == ListLayout::Old ? kOldColumnCount : kNewColumnCount; }

// Every reply kind other than Old uses the new layout.
ListLayout ListLayoutOf(ReplyKind kind) { return kind == ReplyKind::Old ? ListLayout::Old : ListLayout::New; }

// The row number text comes from the count of rows already listed.
RowTexts BuildRowTexts(ListLayout layout, const DeviceFields& f, std::size_t rowsBefore) {
  if (layout == ListLayout::Old) {
    return {RowNumberText(rowsBefore), f.typeText, f.name, f.ip, f.netmask, f.mac, f.httpPort, f.rtspPort, f.channels};
  }
  // Fourteen texts in the order of the new column table.
  return {RowNumberText(rowsBefore), f.typeText, f.name,     f.firmware, f.ip,       f.netmask, f.gateway,
          f.dns,                     f.mac,      f.httpPort, f.rtspPort, f.channels, f.dhcp,    f.typeCode};
}

// In the new layout a MAC match counts first when the reply has a MAC; otherwise, or without a
// match, the IP decides. The old layout compares only the IP.
bool IsDuplicateRow(ListLayout layout, const DuplicateKeys& keys, const RowTexts& row) {
  if (layout == ListLayout::Old) return ColumnEquals(row, kOldIp, keys.ip);
  if (keys.mac && ColumnEquals(row, kNewMac, *keys.mac)) return true;
  return ColumnEquals(row, kNewIp, keys.ip);
}

// These must be the columns IsListed asks about, or the index would miss duplicates.
std::vector<int> DuplicateKeyColumns(ListLayout layout) {
  if (layout == ListLayout::Old) return {kOldIp};
  return {kNewIp, kNewMac};
}

// Same rule as IsDuplicateRow, checked against the index instead of a single row.
bool IsListed(ListLayout layout, const DuplicateKeys& keys, const ColumnTextIndex& listed) {
  if (layout == ListLayout::Old) return listed.Holds(kOldIp, keys.ip);
  if (keys.mac && listed.Holds(kNewMac, *keys.mac)) return true;
  return listed.Holds(kNewIp, keys.ip);
}

RowVerdict RowFromReply(const ReplyBlock& reply, const ColumnTextIndex& listed, const AnsiDecoder& decoder,
                        RowTexts& newRow) {
  const ListLayout layout = ListLayoutOf(reply.kind());
  // Duplicates are checked before the type and the list limit, so a repeat reply is reported as
  // Duplicate even when the list is full.
  if (IsListed(layout, ReadDuplicateKeys(reply, decoder), listed)) return RowVerdict::Duplicate;
  if (!IsKnownDeviceType(RawTypeText(reply))) return RowVerdict::UnknownDeviceType;
  // A device of a known type that is not yet listed is refused once kMaxListedDevices rows are
  // listed.
  if (listed.rowCount() >= kMaxListedDevices) return RowVerdict::ListFull;
  // newRow is written only for NewRow; every other verdict leaves it unchanged.
  newRow = BuildRowTexts(layout, DecodeReplyFields(reply, decoder), listed.rowCount());
  return RowVerdict::NewRow;
}

RowVerdict RowFromOnvifRecord(const void* record, std::size_t length, const ColumnTextIndex& listed,
                              const AnsiDecoder& decoder, RowTexts& newRow) {
  // ONVIF records always use the new layout and are not checked for a device type.
  if (IsListed(ListLayout::New, ReadOnvifDuplicateKeys(record, length, decoder), listed)) return RowVerdict::Duplicate;
  if (listed.rowCount() >= kMaxListedDevices) return RowVerdict::ListFull;
  newRow = BuildRowTexts(ListLayout::New, DecodeOnvifRecord(record, length, decoder), listed.rowCount());
  return RowVerdict::NewRow;
}

std::uint32_t OldModeGateway(std::wstring_view ipText) { return (DottedToNumber(ipText) & 0xFFFFFF00u) | 1u; }

}  // namespace tessaly
