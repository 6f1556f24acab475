// The test program's global operator new and delete, over malloc and free,
// adding up what is asked for while an AllocationCount runs, and failing on
// a thread told to. The array and nothrow forms of the standard library
// call these.
#include "tests/onvif/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_bytes{0};
thread_local bool t_failing = false;

}  // namespace

void* operator new(std::size_t size) {
  if (t_failing) throw std::bad_alloc();
  if (g_counting.load(std::memory_order_relaxed)) g_bytes.fetch_add(size, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace tessaly::onvif::testing {

AllocationCount::AllocationCount() {
  g_bytes = 0;
  g_counting = true;
}

AllocationCount::~AllocationCount() { g_counting = false; }

std::size_t AllocationCount::bytes() const { return g_bytes.load(); }

void FailAllocationsOnThisThread() { t_failing = true; }
void FailNoAllocations() { t_failing = false; }

}  // namespace tessaly::onvif::testing
