// CHttpRequest and HttpGet: one GET or POST with Basic authorisation per
// call, over a CTcpClient of its own and the portable client core. Every
// caller of the program goes through HttpGet.
#pragma once

#include <string>

#include "http/http_exchange.h"
#include "http/http_response.h"

// The request text as sent, the header up to its empty line and the body.
using HttpResponse = tessaly::HttpResponse;

class CHttpRequest {
 public:
  virtual ~CHttpRequest() = default;
  // Sends one request for `url` ("http://host[:port]/path?query"): a GET when
  // `body` is null, else a POST of `bodyLength` bytes (read, never written).
  // `extraHeaders` (null or lines ending in CR LF) goes in after the Host
  // line; `credentials` is the Base64 text of "user:password". Fills
  // `response` and returns 0 on success; returns 1 and leaves `response`
  // untouched on any failure. Another scheme than HTTP opens no socket.
  virtual int SendRequest(std::string url, const char* extraHeaders, const char* body, int bodyLength,
                          HttpResponse& response, const std::string& credentials);
};

// One GET through `request`. On success copies the header, body and request
// texts (each up to its first NUL byte) into the out-parameters and returns
// 1; on failure leaves them untouched and returns 0.
int HttpGet(std::string& header, std::string& body, CHttpRequest& request, const std::string& url,
            std::string& requestText, const std::string& credentials);

// The portable HttpGetter over CHttpRequest, for checks written against it.
class CHttpRequestGetter : public tessaly::HttpGetter {
 public:
  bool HttpGet(const std::string& url, const std::string& credentials, HttpResponse& response) override;

 private:
  CHttpRequest m_request;
};
