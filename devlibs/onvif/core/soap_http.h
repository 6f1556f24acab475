// HTTP/1.1 for SOAP calls: the POST text of one call, and an incremental
// reader of the answer that knows when it is complete (Content-Length,
// chunked, or the peer's close), so a device that keeps the connection open
// costs no time-out. Every bound on the answer is a named constant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::onvif {

constexpr std::size_t kMaxHttpHeaderBytes = 16 * 1024;
constexpr std::size_t kMaxHttpHeaderLines = 100;
constexpr std::size_t kMaxHttpBodyBytes = 1024 * 1024;
constexpr std::size_t kMaxChunkLineBytes = 256;
// Everything received for one answer, framing included, so a device that
// sends endless chunk trailers or tiny chunks cannot keep a reader busy.
constexpr std::size_t kMaxHttpAnswerBytes = 4 * 1024 * 1024;

struct SoapPost {
  std::string host;           // dotted address or name, without port
  int port = 80;
  std::string path;           // "/onvif/device_service"
  std::string action;         // SOAP 1.2 action URI
  std::string authorization;  // full value of an Authorization header, or empty
  std::string body;           // the envelope
};

// "POST path HTTP/1.1", Host (with the port unless 80), Content-Type
// application/soap+xml with charset and action, Content-Length, "Connection:
// close", the Authorization header when given, the empty line, the body.
std::string BuildSoapPost(const SoapPost& post);

class HttpAnswerReader {
 public:
  enum class State { kHeader, kBody, kChunkSize, kChunkData, kChunkDataEnd, kTrailer, kComplete, kFailed };

  // Takes received bytes; bytes after the complete answer are ignored.
  void Feed(std::string_view bytes);
  // The peer closed the connection (or the receive ended): an answer whose
  // length was given by the close is complete now; any other unfinished one
  // has failed.
  void End();

  bool Complete() const { return state_ == State::kComplete; }
  bool Failed() const { return state_ == State::kFailed; }
  int status() const { return status_; }
  const std::string& body() const { return body_; }
  // Every value of a header, by case-insensitive name, in order.
  std::vector<std::string> Headers(std::string_view name) const;

 private:
  bool HeaderLine(std::string_view line);
  bool StartBody();
  void Fail() { state_ = State::kFailed; }

  State state_ = State::kHeader;
  std::string line_;
  std::size_t headerBytes_ = 0;
  std::size_t totalBytes_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;
  int status_ = 0;
  bool untilClose_ = false;
  std::size_t remaining_ = 0;  // of the Content-Length body or of the current chunk
  std::string body_;
};

}  // namespace tessaly::onvif
