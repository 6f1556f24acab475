// Log lines on stderr, stamped with milliseconds since start. Verbose lines
// (every request and reply) appear only with --verbose.
#pragma once

#include <string>

namespace tessaly::sim {

void SetVerbose(bool verbose);
bool Verbose();
void LogLine(const std::string& line);
inline void LogVerbose(const std::string& line) {
  if (Verbose()) LogLine(line);
}

}  // namespace tessaly::sim
