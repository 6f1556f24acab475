// One HTTP exchange: one connection, one request, the answer read into an
// HttpResponseReader until it is done or the connection ends. The program's
// client sends a GET or POST with Basic authorisation and reads up to the
// peer's close; the ONVIF library's SOAP calls read through the same loop.
// The connection is an interface: the Windows socket layer (CTcpClient)
// implements it and only moves bytes; tests use fakes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_response.h"

namespace tessaly {

class HttpConnection {
 public:
  virtual ~HttpConnection() = default;
  // Opens an IPv4 TCP connection to `host` (upper-cased URL host: a name or
  // a dotted address) on `port`, waiting at most kConnectTimeoutMs, and gives
  // the socket send and receive time-outs of `ioTimeoutMs`. False on any
  // failure (no socket, unresolvable host, refused, no answer in time, a
  // refused time-out setting).
  virtual bool Open(const std::string& host, int port, int ioTimeoutMs) = 0;
  // Sends all bytes in one send call; false on a send error.
  virtual bool Send(const char* data, std::size_t size) = 0;
  // Receives up to `size` bytes into `buffer`. Returns the count, or 0 when
  // the peer closed the connection, the time-out ran out or an error occurred.
  virtual std::size_t Receive(char* buffer, std::size_t size) = 0;
  // Closes the connection; safe to call when it is not open.
  virtual void Close() = 0;
};

// Receives into `reader` in reads of up to kHttpReceiveChunkBytes until it is
// done (complete, failed, or at a bound) or a receive yields nothing (the
// peer closed, a time-out or an error), which ends the answer there
// (reader.End()). Returns true when the connection ended it.
bool ReceiveHttpResponse(HttpConnection& connection, HttpResponseReader& reader);

// 0 on success, 1 on any failure, as the client has always reported it.
enum class HttpResult { kOk = 0, kFailed = 1 };

// Sends one request for `url` on `connection` and collects the response into
// `response`. `body` absent makes a GET, present a POST. `extraHeaders` goes
// in verbatim after the Host line. `credentials` is the Base64 text of
// "user:password". Fails, leaving `response` untouched and opening nothing,
// for a scheme other than HTTP, a port outside 1 to 65535 or an over-long
// request; fails after Open for a refused connection or a send error. A
// receive that ends early is no failure: the response holds what came.
// The connection is closed on every path.
HttpResult SendHttpRequest(HttpConnection& connection, std::string_view url, std::string_view extraHeaders,
                           std::optional<std::string_view> body, std::string_view credentials,
                           HttpResponse& response);

// One GET on a connection of its own: the operation the device web queries
// and the upgrade progress polling are judged through, so tests can fake it.
class HttpGetter {
 public:
  virtual ~HttpGetter() = default;
  // True and `response` filled on success; false and `response` untouched on
  // failure.
  virtual bool HttpGet(const std::string& url, const std::string& credentials, HttpResponse& response) = 0;
};

// The real getter: each GET is one SendHttpRequest on `connection`, which is
// opened and closed per call, so one connection object serves every query.
class ConnectionHttpGetter : public HttpGetter {
 public:
  explicit ConnectionHttpGetter(HttpConnection& connection) : connection_(connection) {}
  bool HttpGet(const std::string& url, const std::string& credentials, HttpResponse& response) override;

 private:
  HttpConnection& connection_;
};

}  // namespace tessaly
