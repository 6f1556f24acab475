// What a device search reports, and to whom: the small interface between
// the search engine, which knows no window, and whoever shows the devices
// (the main window, a console program, a test's recorder).
#pragma once

#include "controls/sort_keys.h"

namespace tessaly {

// Which protocol found a device: the Old search reply, the New primary or
// extended search reply, or the ONVIF search.
enum class FoundBy { kOld, kPrimary, kExtended, kOnvif };

struct FoundDevice {
  int search = 0;  // the number of the search it answered (SearchEngine::Search)
  FoundBy foundBy = FoundBy::kPrimary;
  // The texts of its device list row (RowTexts), in the layout of the
  // search mode; column 0 numbers the devices of the search in the order they were found.
  RowTexts row;
};

// Called on the engine's receiver threads and on the ONVIF library's
// thread, one call at a time. An implementation must return promptly and
// must not call back into the engine.
class SearchSink {
 public:
  virtual ~SearchSink() = default;
  // A device the search had not found yet: the duplicate rules are applied
  // (the same MAC or IP address, or in the Old mode the same IP address, is
  // one device; the first answer wins), unknown device types are dropped,
  // and at most kMaxListedDevices are found per search.
  virtual void DeviceFound(FoundDevice device) = 0;
  // The ONVIF search of search `search` has ended, by itself or stopped.
  // The program's own protocol has no end: its answers count for as long as
  // the engine runs.
  virtual void SearchEnded(int search) = 0;
  // Between two of its waits while nothing arrives (every 110 ms or so):
  // lets a front end that hands devices on with wake-ups repeat one it
  // could not deliver.
  virtual void ReceiverIdle() {}
};

}  // namespace tessaly
