// Collects an HTTP response as it arrives: splits the header from the body
// and keeps no more than a bounded number of bytes, so a device that answers
// with an endless header or body cannot exhaust memory.
#pragma once

#include <cstddef>
#include <string>

namespace tessaly {

// A header that has not ended after this many bytes is taken as ended there,
// and the response with it.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Header and body together; the response ends at this bound.
constexpr std::size_t kMaxResponseBytes = 4 * 1024 * 1024;
// Largest read the exchange asks its connection for.
constexpr std::size_t kReceiveChunkBytes = 2047;

struct HttpResponse {
  std::string request;  // the request text exactly as sent
  std::string header;   // up to and including the line feed of the empty line, line ends as received
  std::string body;     // every byte after the header
};

class HttpResponseCollector {
 public:
  // Takes the next received bytes. Bytes past the bound are dropped.
  void Append(const char* data, std::size_t size);

  // True once the bound is reached: the exchange stops reading and takes the
  // response as complete.
  bool Full() const { return full_; }
  bool HeaderEnded() const { return headerEnded_; }

  std::string& header() { return header_; }
  std::string& body() { return body_; }

 private:
  void AppendHeaderByte(char c);

  std::string header_;
  std::string body_;
  std::size_t lineLength_ = 0;  // bytes of the current header line other than CR and LF
  bool headerEnded_ = false;
  bool full_ = false;
};

}  // namespace tessaly
