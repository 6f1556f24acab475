// URL splitting, time-out choice and request text of the HTTP client.
#include "http/http_text.h"

#include <algorithm>

namespace tessaly {

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsHostChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Large enough to tell "over 65535" from any real port, small enough never to overflow.
constexpr long kPortReadLimit = 65536;

}  // namespace

UrlParts ParseUrl(std::string_view url) {
  url = url.substr(0, url.find('\0'));
  std::string upper(url);
  for (char& c : upper) c = UpperAscii(c);

  UrlParts parts;
  std::size_t pos = 0;
  const std::size_t colon = upper.find(':');
  if (colon != std::string::npos) {
    // The scheme ends at the first colon and is cut to kMaxUrlSchemeChars.
    parts.scheme = upper.substr(0, std::min(colon, kMaxUrlSchemeChars));
    pos = colon + 1;
  } else {
    parts.scheme = "HTTP";
  }
  // The "//" is optional and is skipped when present.
  if (upper.compare(pos, 2, "//") == 0) pos += 2;

  std::size_t hostEnd = pos;
  while (hostEnd < upper.size() && IsHostChar(upper[hostEnd])) ++hostEnd;
  // The host ends at the first character that is not a letter, digit, '-', '.' or ':', and the
  // path begins there.
  parts.host = upper.substr(pos, std::min(hostEnd - pos, kMaxUrlHostChars));
  parts.path = std::string(url.substr(hostEnd, kMaxUrlPathChars));

  const std::size_t portColon = parts.host.find(':');
  if (portColon != std::string::npos) {
    long port = 0;
    for (std::size_t i = portColon + 1; i < parts.host.size() && parts.host[i] >= '0' && parts.host[i] <= '9'; ++i) {
      // The cap keeps port * 10 within 655369, so "99999" reads as 65536, which IsHttpTarget
      // rejects. A colon with no digits after it gives port 0, and digit reading stops at the
      // first non-digit.
      port = std::min(port * 10 + (parts.host[i] - '0'), kPortReadLimit);
    }
    parts.port = port;
    parts.host.resize(portColon);
  }
  return parts;
}

// The scheme must be exactly "HTTP" after upper-casing.
bool IsHttpTarget(const UrlParts& parts) { return parts.scheme == "HTTP" && parts.port >= 1 && parts.port <= 65535; }

int ChooseTimeoutMs(std::string_view url) {
  struct Rule {
    const char* text;
    int timeoutMs;
  };
  // Formatting a device's SD card takes long; its other SD queries less so.
  static constexpr Rule kRules[] = {
      {"vb.htm?sdformat=1", 60000},
      {"timefrequency=-1", 20000},
      {"vb.htm?sd", 20000},
  };
  // The first match in table order wins and the match is case-sensitive. "vb.htm?sdformat=1" also
  // contains "vb.htm?sd", so it is listed first to get 60000 rather than 20000.
  for (const Rule& rule : kRules) {
    if (url.find(rule.text) != std::string_view::npos) return rule.timeoutMs;
  }
  return 1000;
}

std::optional<std::string> BuildRequestText(const UrlParts& url, std::string_view extraHeaders,
                                            std::optional<std::string_view> body, std::string_view credentials) {
  std::string text;
  text += body ? "POST " : "GET ";
  // An empty path is sent as "/".
  text += url.path.empty() ? std::string_view("/") : std::string_view(url.path);
  text += " HTTP/1.1\r\n";
  text += "Accept: */*\r\n";
  text += "Accept-Language: en-us\r\n";
  text += "Accept-Encoding: gzip, default\r\n";
  text += "User-Agent: http client\r\n";
  text += "Authorization: Basic ";
  text += credentials;
  text += "\r\n";
  // Only a non-empty body gets a Content-Length line.
  if (body && !body->empty()) text += "Content-Length: " + std::to_string(body->size()) + "\r\n";
  text += "Host: " + url.host + "\r\n";
  // Goes in verbatim, so each of its lines must already end in CR LF before the closing empty
  // line.
  text += extraHeaders;
  text += "\r\n";
  // The bound covers the head up to its empty line; the body is checked against its own bound
  // before it is appended. Either excess refuses the whole request.
  if (text.size() > kMaxRequestHeadBytes) return std::nullopt;
  if (body) {
    if (body->size() > kMaxRequestBodyBytes) return std::nullopt;
    text += *body;
  }
  return text;
}

}  // namespace tessaly
