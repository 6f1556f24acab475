// Fuzzes the incremental reader of the HTTP client's responses with the
// answer cut at arbitrary points, as a device's TCP segments arrive. Byte 0
// says how many piece sizes follow (0 to 15), each next byte one size (1 to
// 256, used in turn); the rest is the answer. However it is cut, the reader
// must keep exactly what it keeps when given the answer in one piece, within
// its bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "http/http_response.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(data[0] % 16, size - 1);
  std::vector<std::size_t> pieces;
  for (std::size_t i = 0; i < count; ++i) pieces.push_back(data[1 + i] + 1u);
  if (pieces.empty()) pieces.push_back(1);
  const char* answer = reinterpret_cast<const char*>(data + 1 + count);
  const std::size_t length = size - 1 - count;

  HttpResponseReader whole(HttpFraming::kUntilClose);
  whole.Feed(std::string_view(answer, length));

  HttpResponseReader cut(HttpFraming::kUntilClose);
  std::size_t offset = 0;
  for (std::size_t i = 0; offset < length && !cut.Done(); ++i) {
    const std::size_t n = std::min(pieces[i % pieces.size()], length - offset);
    cut.Feed(std::string_view(answer + offset, n));
    offset += n;
  }

  Check(cut.header() == whole.header());
  Check(cut.body() == whole.body());
  Check(cut.HeaderEnded() == whole.HeaderEnded());
  Check(cut.Complete() == whole.Complete());
  Check(!whole.Failed());
  Check(whole.header().size() <= kMaxHttpHeaderBytes);
  Check(whole.body().size() <= kMaxHttpBodyBytes);
  const std::size_t kept = whole.header().size() + whole.body().size();
  Check(kept <= length);
  Check(std::memcmp(whole.header().data(), answer, whole.header().size()) == 0);
  Check(std::memcmp(whole.body().data(), answer + whole.header().size(), whole.body().size()) == 0);
  return 0;
}
