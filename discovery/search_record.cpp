// A search's record of the devices found.
#include "discovery/search_record.h"

namespace tessaly {

namespace {

// Maps the receiver's reply kind to how the device was found; a value outside the three kinds
// falls through to kPrimary.
FoundBy FoundByOf(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Old:
      return FoundBy::kOld;
    case ReplyKind::Primary:
      return FoundBy::kPrimary;
    case ReplyKind::Extended:
      return FoundBy::kExtended;
  }
  return FoundBy::kPrimary;
}

}  // namespace

SearchRecord::SearchRecord(ListLayout layout) { listed_.SetColumns(DuplicateKeyColumns(layout)); }

// Clearing the listed rows lets devices of the previous search count as new again; since search_
// starts at 0, the first search is numbered 1.
int SearchRecord::Begin() {
  listed_.Clear();
  dropped_ = 0;
  return ++search_;
}

// A full list counts the reply in dropped_; any verdict but NewRow yields nothing. A new row is
// added to listed_ before it goes into the FoundDevice, so a later answer from the same device is
// judged against it.
std::optional<FoundDevice> SearchRecord::Found(RowVerdict verdict, FoundBy foundBy, RowTexts row) {
  if (verdict == RowVerdict::ListFull) ++dropped_;
  if (verdict != RowVerdict::NewRow) return std::nullopt;
  listed_.Add(row);
  return FoundDevice{search_, foundBy, std::move(row)};
}

std::optional<FoundDevice> SearchRecord::TakeReply(const ReplyBlock& reply, const AnsiDecoder& decoder) {
  RowTexts row;
  const RowVerdict verdict = RowFromReply(reply, listed_, decoder, row);
  return Found(verdict, FoundByOf(reply.kind()), std::move(row));
}

// ONVIF records go through the same listed_ as the broadcast replies, so a device answering both
// ways is reported once.
std::optional<FoundDevice> SearchRecord::TakeOnvifRecord(const void* record, std::size_t length,
                                                         const AnsiDecoder& decoder) {
  RowTexts row;
  const RowVerdict verdict = RowFromOnvifRecord(record, length, listed_, decoder, row);
  return Found(verdict, FoundBy::kOnvif, std::move(row));
}

}  // namespace tessaly
