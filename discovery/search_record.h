// The devices one search has found so far, as the duplicate rules see them:
// every answer of the search, from any receiver or the ONVIF search, is
// checked against this record, and each new device becomes the row texts
// of a FoundDevice, numbered in the order found. Not locked itself: the
// search engine holds its lock around every call.
#pragma once

#include <cstddef>
#include <optional>

#include "discovery/ansi_decoder.h"
#include "discovery/column_text_index.h"
#include "discovery/device_rows.h"
#include "discovery/search_sink.h"

namespace tessaly {

class SearchRecord {
 public:
  explicit SearchRecord(ListLayout layout);

  // A new search: forgets the devices found and the drop count. Returns the
  // new search's number (1, 2, ...).
  int Begin();
  int search() const { return search_; }

  // An accepted reply block of the search mode's kinds: the device, or
  // nothing for a duplicate, an unknown device type, or a device beyond
  // kMaxListedDevices (counted in dropped()).
  std::optional<FoundDevice> TakeReply(const ReplyBlock& reply, const AnsiDecoder& decoder);
  // One ONVIF device record of `length` bytes (New layout, so New mode
  // only): the device, or nothing for a duplicate or beyond the bound.
  std::optional<FoundDevice> TakeOnvifRecord(const void* record, std::size_t length, const AnsiDecoder& decoder);

  std::size_t found() const { return listed_.rowCount(); }
  // Devices dropped because kMaxListedDevices were found, since Begin.
  std::size_t dropped() const { return dropped_; }

 private:
  std::optional<FoundDevice> Found(RowVerdict verdict, FoundBy foundBy, RowTexts row);

  ColumnTextIndex listed_;
  int search_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace tessaly
