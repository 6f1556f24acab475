// The test program's own global operator new: counts the bytes asked of the
// heap while a count runs (a bound on the count catches code whose memory,
// and time, grows faster than its input), and can make every allocation of
// one thread fail (how code behaves out of memory).
#pragma once

#include <cstddef>

namespace tessaly::onvif::testing {

class AllocationCount {
 public:
  // Starts counting at zero; counting stops when the object goes. One count
  // at a time.
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  // Bytes asked for since the count started (freed ones included).
  std::size_t bytes() const;
};

// From now on every operator new on the calling thread throws
// std::bad_alloc, until FailNoAllocations is called on it.
void FailAllocationsOnThisThread();
void FailNoAllocations();

}  // namespace tessaly::onvif::testing
