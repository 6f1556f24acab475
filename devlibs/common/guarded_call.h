// Runs the body of a library export so that no C++ exception leaves the
// library: the caller is foreign code behind a C boundary, so an exception
// becomes the export's failure result instead.
#pragma once

#include <utility>

namespace tessaly::devlibs {

template <typename Result, typename Body>
Result GuardedCall(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

}  // namespace tessaly::devlibs
