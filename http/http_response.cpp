// Header/body split and input bounds of an HTTP response.
#include "http/http_response.h"

#include <algorithm>

namespace tessaly {

void HttpResponseCollector::AppendHeaderByte(char c) {
  header_ += c;
  // A line feed ends the header when its line held nothing but CR; a lone LF
  // counts as a line end too, as some devices send.
  if (c == '\n') {
    if (lineLength_ == 0) headerEnded_ = true;
    lineLength_ = 0;
  } else if (c != '\r') {
    ++lineLength_;
  }
  if (!headerEnded_ && header_.size() >= kMaxHeaderBytes) {
    headerEnded_ = true;
    full_ = true;
  }
}

void HttpResponseCollector::Append(const char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && !headerEnded_ && !full_) AppendHeaderByte(data[i++]);
  if (full_ || i == size) return;
  const std::size_t room = kMaxResponseBytes - header_.size() - body_.size();
  const std::size_t take = std::min(size - i, room);
  body_.append(data + i, take);
  if (take == room) full_ = true;
}

}  // namespace tessaly
