// Fuzzes the response side of the HTTP client. The first byte sets the size
// of the pieces the connection hands over; the rest is what the device sends.
// Whatever arrives, the exchange must keep an exact prefix of it within the
// bounds, split at a header end when there is one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http/http_exchange.h"
#include "netconfig/web_authority.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Hands the fuzz input over in pieces of a fixed size, then reports a close.
class PlaybackConnection : public tessaly::HttpConnection {
 public:
  PlaybackConnection(const char* data, std::size_t size, std::size_t piece) : data_(data), size_(size), piece_(piece) {}
  bool Open(const std::string&, int, int) override { return true; }
  bool Send(const char*, std::size_t) override { return true; }
  std::size_t Receive(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, size_ - offset_});
    std::memcpy(buffer, data_ + offset_, n);
    offset_ += n;
    return n;
  }
  void Close() override {}

 private:
  const char* data_;
  std::size_t size_;
  std::size_t piece_;
  std::size_t offset_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  if (size == 0) return 0;
  const std::size_t piece = data[0] + 1u;
  const char* stream = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;

  PlaybackConnection connection(stream, length, piece);
  HttpResponse response;
  Check(SendHttpRequest(connection, "http://192.168.1.20/vb.htm?paratest=authority", "", std::nullopt, "", response) ==
        HttpResult::kOk);

  const std::string kept = response.header + response.body;
  Check(response.header.size() <= kMaxHttpHeaderBytes);
  Check(response.body.size() <= kMaxHttpBodyBytes);
  Check(kept.size() <= length && std::memcmp(kept.data(), stream, kept.size()) == 0);
  if (!response.body.empty()) Check(!response.header.empty() && response.header.back() == '\n');

  // The header ends at the first line feed whose line held nothing but CR.
  std::size_t lineLength = 0;
  for (std::size_t i = 0; i + 1 < response.header.size(); ++i) {
    const char c = response.header[i];
    if (c == '\n') {
      Check(lineLength != 0);
      lineLength = 0;
    } else if (c != '\r') {
      ++lineLength;
    }
  }

  const bool accepted = HeaderAcceptsAccount(response.header);
  Check(accepted == (response.header.find("200 OK") != std::string::npos));
  return 0;
}
