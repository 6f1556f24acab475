// stderr logging with a relative time stamp.
#include "sim/log.h"

#include <cstdio>

#include "sim/event_loop.h"

namespace tessaly::sim {

namespace {
bool g_verbose = false;
// Set during static initialisation at program start, so stamps count from about then.
const std::uint64_t g_startMs = EventLoop::NowMs();
}  // namespace

void SetVerbose(bool verbose) { g_verbose = verbose; }
bool Verbose() { return g_verbose; }

void LogLine(const std::string& line) {
  std::uint64_t t = EventLoop::NowMs() - g_startMs;
  // Seconds and milliseconds: t = 65432 prints "[    65.432]".
  std::fprintf(stderr, "[%6llu.%03llu] %s\n", static_cast<unsigned long long>(t / 1000),
               static_cast<unsigned long long>(t % 1000), line.c_str());
}

}  // namespace tessaly::sim
