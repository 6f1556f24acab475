// An HTTP answer as it arrives, in one of two framings: the program's
// client reads a header up to its empty line and then every byte until the
// peer closes (as small camera servers answer); the ONVIF library's SOAP
// calls read the status line and header lines and frame the body by
// Content-Length, chunked coding or the close. Both keep to the bounds of
// http_limits.h, so no device can make either take unbounded memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/http_limits.h"

namespace tessaly {

struct HttpResponse {
  std::string request;  // the request text exactly as sent
  std::string header;   // up to and including the line feed of the empty line, line ends as received
  std::string body;     // every byte after the header
};

enum class HttpFraming {
  // The header ends at the first line that holds nothing but CR bytes; the
  // body is every byte after it until the peer closes. Nothing is parsed and
  // nothing fails: a header or body that reaches its bound is cut there and
  // the answer is complete.
  kUntilClose,
  // Status line and "Name: value" header lines (at most
  // kMaxHttpHeaderLines), an interim 1xx answer skipped, then the body by
  // Transfer-Encoding chunked, Content-Length, or the close. Anything
  // malformed or past a bound fails the answer (RFC 9112).
  kByHeaders,
};

class HttpResponseReader {
 public:
  explicit HttpResponseReader(HttpFraming framing) : framing_(framing) {}

  // Takes the next received bytes; bytes after a complete or failed answer
  // are ignored.
  void Feed(std::string_view bytes);
  // The connection ended (the peer closed, a receive timed out or failed):
  // an answer framed by the close is complete now; with kByHeaders any
  // other unfinished one has failed.
  void End();

  bool Complete() const { return state_ == State::kComplete; }
  bool Failed() const { return state_ == State::kFailed; }
  // Nothing more is read: complete or failed.
  bool Done() const { return Complete() || Failed(); }
  bool HeaderEnded() const { return headerEnded_; }

  // The header as received (of the final answer, after an interim one).
  const std::string& header() const { return header_; }
  std::string& header() { return header_; }
  const std::string& body() const { return body_; }
  std::string& body() { return body_; }
  // kByHeaders: the status code, 0 before the status line.
  int status() const { return status_; }
  // kByHeaders: every value of a header, by case-insensitive name, in order.
  std::vector<std::string> Headers(std::string_view name) const;

 private:
  enum class State { kHeader, kBody, kChunkSize, kChunkData, kChunkDataEnd, kTrailer, kComplete, kFailed };

  void HeaderByte(char c);
  bool HeaderLine(std::string_view line);
  bool StartBody();
  std::size_t BodyBytes(std::string_view bytes);
  void LineByte(char c);
  void Fail() { state_ = State::kFailed; }

  HttpFraming framing_;
  State state_ = State::kHeader;
  std::string header_;
  std::string body_;
  std::string line_;             // the current line, without its line feed
  std::size_t lineContent_ = 0;  // bytes of the current header line other than CR
  std::size_t totalBytes_ = 0;
  bool headerEnded_ = false;
  std::vector<std::pair<std::string, std::string>> headers_;
  int status_ = 0;
  bool untilClose_ = false;    // the body ends with the connection
  std::size_t remaining_ = 0;  // of the Content-Length body or of the current chunk
};

}  // namespace tessaly
