// Fuzzes the SOAP answer reader's framing fed the way a socket hands bytes
// over: in pieces whose sizes the input chooses. The first byte seeds the
// piece sizes; the rest is what the device sends. However it is cut, the
// reader must end in the same state with the same status and body as when
// fed the whole at once, and stay within its bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/http_response.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  if (size == 0) return 0;
  std::uint32_t seed = data[0] * 2654435761u + 1;
  const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);

  HttpResponseReader whole(HttpFraming::kByHeaders);
  whole.Feed(answer);
  whole.End();

  HttpResponseReader pieces(HttpFraming::kByHeaders);
  for (std::size_t at = 0; at < answer.size();) {
    // Pieces of 1 to 64 bytes, now and then a large one.
    seed = seed * 1664525u + 1013904223u;
    const std::size_t piece = (seed >> 28) == 0 ? 4096 : 1 + (seed >> 26);
    const std::size_t take = std::min(piece, answer.size() - at);
    pieces.Feed(answer.substr(at, take));
    at += take;
  }
  pieces.End();

  Check(whole.Complete() == pieces.Complete());
  Check(whole.Failed() == pieces.Failed());
  Check(whole.Complete() != whole.Failed());
  if (whole.Complete()) {
    Check(whole.status() == pieces.status());
    Check(whole.body() == pieces.body());
    Check(whole.Headers("WWW-Authenticate") == pieces.Headers("WWW-Authenticate"));
  }
  Check(pieces.body().size() <= kMaxHttpBodyBytes);
  Check(pieces.body().size() <= answer.size());
  return 0;
}
