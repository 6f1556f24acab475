// Fuzzes the decoding of search replies and ONVIF records. The first byte
// picks the kind (0 Old, 1 Primary, 2 Extended, 3 ONVIF record); the rest is
// the datagram or record. Beyond memory safety it checks the bounds that the
// forced terminators and the length rules promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "discovery/device_rows.h"
#include "discovery/onvif_record.h"
#include "discovery/reply_acceptance.h"
#include "discovery/search_reply.h"

namespace {

using namespace tessaly;

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckRow(const RowTexts& row, ListLayout layout) { Require(row.size() == ColumnCountOf(layout)); }

void FuzzReply(ReplyKind kind, const std::uint8_t* data, std::size_t size) {
  const Latin1Decoder latin1;
  IsAcceptedReply(data, size, kind);
  const ReplyBlock reply(kind, data, size);
  Require(reply.bytes().size() == BlockSizeOf(kind));

  const DeviceFields fields = DecodeReplyFields(reply, latin1);
  Require(fields.name.size() <= 63);
  Require(fields.firmware.size() < kMaxNameWideChars);
  Require(fields.typeText.size() <= 9);
  if (kind != ReplyKind::Old) {
    Require(fields.ip.size() <= 15 && fields.gateway.size() <= 15 && fields.dns.size() <= 15);
    Require(fields.dhcp == kDhcpOpenText || fields.dhcp == kDhcpCloseText);
  }
  if (kind != ReplyKind::Extended) Require(fields.mac.size() == 17);

  // Once against an empty list, then against the row it produced.
  ColumnTextIndex listed;
  listed.SetColumns(DuplicateKeyColumns(ListLayoutOf(kind)));
  RowTexts row;
  const RowVerdict verdict = RowFromReply(reply, listed, latin1, row);
  Require(verdict != RowVerdict::Duplicate);
  Require((verdict == RowVerdict::NewRow) == IsKnownDeviceType(RawTypeText(reply)));
  if (verdict != RowVerdict::NewRow) return;
  CheckRow(row, ListLayoutOf(kind));
  listed.Add(row);
  RowTexts again;
  const RowVerdict second = RowFromReply(reply, listed, latin1, again);
  // The MAC built from six raw bytes always matches its own row. The other
  // kinds compare raw texts, which may run on past a terminator the row's
  // text had forced, so they need not match.
  if (kind == ReplyKind::Primary) Require(second == RowVerdict::Duplicate);
}

void FuzzOnvif(const std::uint8_t* data, std::size_t size) {
  const Latin1Decoder latin1;
  const DeviceFields fields = DecodeOnvifRecord(data, size, latin1);
  Require(fields.mac.size() < kMaxOnvifMacWideChars);
  Require(fields.httpPort == fields.rtspPort);
  ColumnTextIndex listed;
  listed.SetColumns(DuplicateKeyColumns(ListLayout::New));
  RowTexts row;
  Require(RowFromOnvifRecord(data, size, listed, latin1, row) == RowVerdict::NewRow);
  CheckRow(row, ListLayout::New);
  listed.Add(row);
  Require(RowFromOnvifRecord(data, size, listed, latin1, row) == RowVerdict::Duplicate);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0] % 4;
  ++data;
  --size;
  switch (selector) {
    case 0:
      FuzzReply(ReplyKind::Old, data, size);
      break;
    case 1:
      FuzzReply(ReplyKind::Primary, data, size);
      break;
    case 2:
      FuzzReply(ReplyKind::Extended, data, size);
      break;
    default:
      FuzzOnvif(data, size);
      break;
  }
  return 0;
}
