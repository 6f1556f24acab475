// HTTP/1.x messages of the simulated devices' web servers: an incremental
// request parser with named bounds on everything it reads, and the response
// text builder. No sockets here, so both are tested byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::sim {

// Request line and header lines together, terminating empty line included.
constexpr std::size_t kMaxHttpHeaderBytes = 16 * 1024;
constexpr std::size_t kMaxHttpHeaderLines = 64;
// SOAP requests of the device service are the largest bodies we take.
constexpr std::size_t kMaxHttpBodyBytes = 256 * 1024;

struct HttpRequest {
  std::string method;
  std::string target;   // as sent: path and query
  std::string version;  // "HTTP/1.0" or "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // values trimmed
  std::string body;

  // The first header of that name (case-insensitive), or nullptr.
  const std::string* Header(std::string_view name) const;
  // The path without the query.
  std::string Path() const;
  // The text after the first '?', or "".
  std::string Query() const;
  // True only for "Connection: keep-alive". Like the small servers of real
  // cameras, a device closes after each answer otherwise (HTTP/1.1 allows
  // that with "Connection: close"); the program's client reads until the
  // close, so it never waits for a time-out.
  bool WantsKeepAlive() const;
};

enum class HttpParse { NeedMore, Complete, Bad };

// Parses one request from the front of `buffer`. Complete: the first
// `consumed` bytes were it. Bad: `status` is the answer to give (400, 413,
// 431, 501 or 505) before closing. Line ends may be CR LF or a bare LF
// (RFC 9112 section 2.2). Bodies need Content-Length; chunked request
// bodies are refused with 501.
HttpParse ParseHttpRequest(std::string_view buffer, HttpRequest& out, std::size_t& consumed, int& status);

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;  // beyond the standard ones
  std::string body;
};

// The reason phrase of the status codes the devices use ("OK", ...).
const char* HttpReason(int status);

// "HTTP/1.1 <status> <reason>", Server, Content-Type, Content-Length,
// Connection (keep-alive or close), the extra headers, the body.
std::string HttpResponseText(const HttpResponse& response, bool keepAlive);

// Case-insensitive ASCII comparison.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace tessaly::sim
