// How a decoded reply or ONVIF record becomes one row of the device list:
// the columns of each layout, the duplicate rule, the row texts, and the
// gateway the Old layout derives from a row's IP address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "discovery/column_text_index.h"
#include "controls/sort_keys.h"
#include "discovery/ansi_decoder.h"
#include "discovery/reply_acceptance.h"
#include "discovery/search_reply.h"

namespace tessaly {

// New = search type 1 (SearchReply, SearchReplyEx, ONVIF), Old = 0.
enum class ListLayout { Old, New };

constexpr std::size_t kNewColumnCount = 14;
constexpr std::size_t kOldColumnCount = 9;

// The most rows the device list holds: far above any real site, so that a
// flood of made-up devices cannot take unbounded memory or time. Devices
// beyond it are dropped and counted.
constexpr std::size_t kMaxListedDevices = 20000;

enum NewColumn : int {
  kNewIndex = 0,
  kNewModel = 1,
  kNewName = 2,
  kNewFirmware = 3,
  kNewIp = 4,
  kNewNetmask = 5,
  kNewGateway = 6,
  kNewDns = 7,
  kNewMac = 8,
  kNewHttpPort = 9,
  kNewRtspPort = 10,
  kNewChannels = 11,
  kNewDhcp = 12,
  kNewType = 13,
};

enum OldColumn : int {
  kOldIndex = 0,
  kOldModel = 1,
  kOldName = 2,
  kOldIp = 3,
  kOldNetmask = 4,
  kOldMac = 5,
  kOldHttpPort = 6,
  kOldRtspPort = 7,
  kOldChannels = 8,
};

// A column heading and its width in pixels; every heading is left-aligned.
// The columns an installer must read whole (the addresses and the MAC) name
// their widest text: such a column is made at least wide enough for it at
// the list's font.
struct ListColumn {
  const wchar_t* heading;
  int width;
  const wchar_t* widestText = nullptr;
};

// The columns of a layout, in column order.
const std::vector<ListColumn>& ColumnsOf(ListLayout layout);
std::size_t ColumnCountOf(ListLayout layout);
ListLayout ListLayoutOf(ReplyKind kind);

// The row texts in column order; column 0 is the number rowsBefore + 1.
RowTexts BuildRowTexts(ListLayout layout, const DeviceFields& fields, std::size_t rowsBefore);

// The duplicate rule against one listed row: exact, case-sensitive
// comparison of the IP address column (Old 3, New 4), or of the New MAC
// column 8 when `keys` has a MAC.
bool IsDuplicateRow(ListLayout layout, const DuplicateKeys& keys, const RowTexts& row);

// The columns the duplicate rule reads, which the list's index must hold.
std::vector<int> DuplicateKeyColumns(ListLayout layout);
// The duplicate rule against every listed row at once, through the list's
// index of DuplicateKeyColumns: true exactly when IsDuplicateRow holds for
// some row added to it.
bool IsListed(ListLayout layout, const DuplicateKeys& keys, const ColumnTextIndex& listed);

enum class RowVerdict { Duplicate, UnknownDeviceType, ListFull, NewRow };

// One queued reply against the listed rows, in the decoding order: the
// duplicate test on the raw keys, the device-type test on the raw type
// text, the list's bound (kMaxListedDevices), then the decoding. `newRow`
// is filled only for RowVerdict::NewRow, numbered after listed.rowCount().
RowVerdict RowFromReply(const ReplyBlock& reply, const ColumnTextIndex& listed, const AnsiDecoder& decoder,
                        RowTexts& newRow);

// One ONVIF record of `length` bytes: the duplicate test on its IP address,
// the list's bound, then the New-layout row; ONVIF records have no
// device-type test.
RowVerdict RowFromOnvifRecord(const void* record, std::size_t length, const ColumnTextIndex& listed,
                              const AnsiDecoder& decoder, RowTexts& newRow);

// The Old layout's gateway for a row's IP address text: a.b.c.1, with a, b
// and c the first three numbers as DottedToNumber reads them.
std::uint32_t OldModeGateway(std::wstring_view ipText);

}  // namespace tessaly
