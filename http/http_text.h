// The text side of the program's HTTP/1.1 client: splitting a URL, choosing
// the send and receive time-out, and building the exact request text. No
// sockets here; the exchange (http_exchange.h) drives a connection that only
// moves bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_limits.h"

namespace tessaly {

struct UrlParts {
  std::string scheme;  // upper-cased; "HTTP" when the URL has no ":"
  std::string host;    // upper-cased, without the port
  std::string path;    // as written, query included; empty when nothing follows the host
  long port = 80;      // digits after the host's ":", 0 when there are none
};

// Splits "scheme://host:port/path?query". Scheme and host are taken from an
// upper-cased copy, the path from the URL as written. The URL ends at its
// first NUL byte, like the C text it used to be. A port with more digits than
// fit stays above 65535 so that the caller refuses it.
UrlParts ParseUrl(std::string_view url);

// True when a request may go out for these parts: the scheme is exactly
// "HTTP" and the port lies in 1 to 65535.
bool IsHttpTarget(const UrlParts& parts);

// Send and receive time-out for a URL, by the first rule that matches
// (case-sensitive, anywhere in the URL): "vb.htm?sdformat=1" 60 s,
// "timefrequency=-1" 20 s, "vb.htm?sd" 20 s, anything else 1 s.
int ChooseTimeoutMs(std::string_view url);

// The request text, line by line: request line (GET, or POST when `body` is
// present), Accept, Accept-Language, Accept-Encoding, User-Agent,
// "Authorization: Basic <credentials>" (always, also when empty),
// Content-Length when the body is not empty, Host with the host alone, the
// extra header text verbatim (each of its lines ends in CR LF), the empty
// line, then the body. Nothing when the head would exceed
// kMaxRequestHeadBytes or the body kMaxRequestBodyBytes.
std::optional<std::string> BuildRequestText(const UrlParts& url, std::string_view extraHeaders,
                                            std::optional<std::string_view> body, std::string_view credentials);

}  // namespace tessaly
