// The HTTP exchange over an abstract connection.
#include "http/http_exchange.h"

#include <algorithm>

#include "http/http_text.h"

namespace tessaly {

namespace {

// Closes the connection when the exchange leaves, on every path.
class CloseOnExit {
 public:
  explicit CloseOnExit(HttpConnection& connection) : connection_(connection) {}
  ~CloseOnExit() { connection_.Close(); }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  HttpConnection& connection_;
};

}  // namespace

HttpResult SendHttpRequest(HttpConnection& connection, std::string_view url, std::string_view extraHeaders,
                           std::optional<std::string_view> body, std::string_view credentials,
                           HttpResponse& response) {
  const UrlParts parts = ParseUrl(url);
  if (!IsHttpTarget(parts)) return HttpResult::kFailed;
  // Built before connecting, so a request too long to send opens nothing.
  std::optional<std::string> request = BuildRequestText(parts, extraHeaders, body, credentials);
  if (!request) return HttpResult::kFailed;

  CloseOnExit closer(connection);
  if (!connection.Open(parts.host, static_cast<int>(parts.port), ChooseTimeoutMs(url))) return HttpResult::kFailed;
  if (!connection.Send(request->data(), request->size())) return HttpResult::kFailed;

  // The response ends when the peer closes, a receive times out or fails, or
  // a bound is reached. A peer that keeps the connection open therefore
  // costs one receive time-out.
  HttpResponseReader reader(HttpFraming::kUntilClose);
  ReceiveHttpResponse(connection, reader);
  response.request = std::move(*request);
  response.header = std::move(reader.header());
  response.body = std::move(reader.body());
  return HttpResult::kOk;
}

bool ReceiveHttpResponse(HttpConnection& connection, HttpResponseReader& reader) {
  char chunk[kHttpReceiveChunkBytes];
  while (!reader.Done()) {
    const std::size_t received = connection.Receive(chunk, sizeof chunk);
    if (received == 0) {
      reader.End();
      return true;
    }
    reader.Feed(std::string_view(chunk, std::min(received, sizeof chunk)));
  }
  return false;
}

bool ConnectionHttpGetter::HttpGet(const std::string& url, const std::string& credentials, HttpResponse& response) {
  return SendHttpRequest(connection_, url, "", std::nullopt, credentials, response) == HttpResult::kOk;
}

}  // namespace tessaly
