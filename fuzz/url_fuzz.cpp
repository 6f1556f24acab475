// Fuzzes the URL split and the request text built from it. The input is the
// URL; the parts must respect their bounds, and any request built must be a
// well-formed GET head within the request bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/http_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsUpperHostChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const UrlParts parts = ParseUrl(url);

  Check(parts.scheme.size() <= kMaxUrlSchemeChars);
  Check(parts.host.size() <= kMaxUrlHostChars);
  Check(parts.path.size() <= kMaxUrlPathChars);
  Check(parts.port >= 0 && parts.port <= 65536);
  for (char c : parts.host) Check(IsUpperHostChar(c));
  for (char c : parts.scheme) Check(!(c >= 'a' && c <= 'z'));
  Check(parts.path.find('\0') == std::string::npos);

  const int timeout = ChooseTimeoutMs(url);
  Check(timeout == 1000 || timeout == 20000 || timeout == 60000);

  const auto request = BuildRequestText(parts, "", std::nullopt, "YWRtaW46");
  if (request) {
    Check(request->size() <= kMaxRequestHeadBytes);
    Check(request->compare(0, 5, "GET /") == 0 || request->compare(0, 4, "GET ") == 0);
    Check(request->size() >= 4 && request->compare(request->size() - 4, 4, "\r\n\r\n") == 0);
    Check(request->find("\r\nHost: " + parts.host + "\r\n") != std::string::npos);
  }
  return 0;
}
