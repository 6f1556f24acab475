// CHttpRequest over CTcpClient: the socket side only moves bytes; the URL,
// the request text and the response bounds belong to the portable core.
#include "http/http_request_win.h"

#include <optional>
#include <string_view>

#include "http/tcp_client_win.h"

namespace {

// Returns the whole text when it holds no NUL; for example "ab\0c" gives "ab".
std::string UpToFirstNul(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace

int CHttpRequest::SendRequest(std::string url, const char* extraHeaders, const char* body, int bodyLength,
                              HttpResponse& response, const std::string& credentials) {
  if (bodyLength < 0) return 1;
  std::optional<std::string_view> bodyText;
  // Any non-null body makes a POST, even with length 0, and that POST then carries no
  // Content-Length line.
  if (body != nullptr) bodyText = std::string_view(body, static_cast<std::size_t>(bodyLength));
  // A new connection for each call; SendHttpRequest closes it on every path.
  CTcpClient connection;
  const tessaly::HttpResult result = tessaly::SendHttpRequest(
      connection, url, extraHeaders != nullptr ? std::string_view(extraHeaders) : std::string_view(), bodyText,
      credentials, response);
  return result == tessaly::HttpResult::kOk ? 0 : 1;
}

int HttpGet(std::string& header, std::string& body, CHttpRequest& request, const std::string& url,
            std::string& requestText, const std::string& credentials) {
  HttpResponse response;
  // On failure the out-parameters stay untouched, because only the local response was passed in.
  if (request.SendRequest(url, nullptr, nullptr, 0, response, credentials) != 0) return 0;
  // Bytes after a NUL are dropped from each text.
  requestText = UpToFirstNul(response.request);
  header = UpToFirstNul(response.header);
  body = UpToFirstNul(response.body);
  return 1;
}

bool CHttpRequestGetter::HttpGet(const std::string& url, const std::string& credentials, HttpResponse& response) {
  // Passes the response's own fields as the out-parameters, so a failure leaves the response
  // untouched.
  return ::HttpGet(response.header, response.body, m_request, url, response.request, credentials) == 1;
}
