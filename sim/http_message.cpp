// Request parsing (RFC 9112 sections 2 to 6, the parts a device needs) and
// response text.
#include "sim/http_message.h"

#include <cctype>

namespace tessaly::sim {

namespace {

// Twelve digits stay below 10^12, so ParseContentLength's sum fits a 64-bit size_t; lengths above
// kMaxHttpBodyBytes are refused later with 413.
constexpr std::size_t kMaxContentLengthDigits = 12;

// Letters and digits come from std::isalnum, fed as unsigned char because a negative value there
// is undefined.
bool IsTokenChar(char c) {
  // RFC 9110 section 5.6.2 tchar.
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '.':
    case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

bool IsToken(std::string_view s) {
  // An empty name is no token, so a header line starting with a colon is refused.
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The lines of the header block, without their line ends.
std::vector<std::string_view> SplitLines(std::string_view block) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t lf = block.find('\n', start);
    if (lf == std::string_view::npos) break;
    std::size_t end = lf;
    // Only a carriage return right before the line feed is dropped; one elsewhere stays in the
    // line.
    if (end > start && block[end - 1] == '\r') --end;
    lines.push_back(block.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

// Where the header block ends (just past its empty line), or npos.
std::size_t HeaderEnd(std::string_view buffer) {
  std::size_t pos = 0;
  while (pos < buffer.size()) {
    std::size_t lf = buffer.find('\n', pos);
    if (lf == std::string_view::npos) return std::string_view::npos;
    std::size_t len = lf - pos;
    // An empty line is a bare LF or CR LF. For GET / HTTP/1.1 followed by CR LF CR LF the result
    // is 18: 14 characters, CR LF, then the empty line's two bytes.
    if (len == 0 || (len == 1 && buffer[pos] == '\r')) return lf + 1;
    pos = lf + 1;
  }
  return std::string_view::npos;
}

bool ParseRequestLine(std::string_view line, HttpRequest& out, int& status) {
  std::size_t sp1 = line.find(' ');
  std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two spaces are required: GET /a b HTTP/1.1 has three and gets 400; tabs do not
  // separate.
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
    status = 400;
    return false;
  }
  out.method = std::string(line.substr(0, sp1));
  out.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  out.version = std::string(line.substr(sp2 + 1));
  if (!IsToken(out.method) || out.target.empty()) {
    status = 400;
    return false;
  }
  for (char c : out.target) {
    // Control bytes, space and DEL are refused; bytes from 0x80 up pass, since the cast makes them
    // large.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
      status = 400;
      return false;
    }
  }
  if (out.version != "HTTP/1.1" && out.version != "HTTP/1.0") {
    // An HTTP/ prefix with another version, e.g. HTTP/2.0, gets 505; anything else, an empty
    // version included, gets 400.
    status = out.version.compare(0, 5, "HTTP/") == 0 ? 505 : 400;
    return false;
  }
  return true;
}

bool ParseContentLength(std::string_view value, std::size_t& length) {
  // Digits only, no sign; leading zeros pass, so 007 gives 7.
  if (value.empty() || value.size() > kMaxContentLengthDigits) return false;
  std::size_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  length = n;
  return true;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

const std::string* HttpRequest::Header(std::string_view name) const {
  // Linear search; duplicates are all kept in headers, but only the first is returned.
  for (const auto& [k, v] : headers) {
    if (EqualsNoCase(k, name)) return &v;
  }
  return nullptr;
}

// With no '?' find gives npos and the whole target is the path.
std::string HttpRequest::Path() const { return target.substr(0, target.find('?')); }

std::string HttpRequest::Query() const {
  std::size_t q = target.find('?');
  // Text after the first '?', so /a?x=1?y gives x=1?y.
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

bool HttpRequest::WantsKeepAlive() const {
  const std::string* c = Header("Connection");
  // The whole value must be keep-alive, so a list such as keep-alive, Upgrade gives false; the
  // version plays no part.
  return c && EqualsNoCase(*c, "keep-alive");
}

HttpParse ParseHttpRequest(std::string_view buffer, HttpRequest& out, std::size_t& consumed, int& status) {
  // RFC 9112 section 2.2: empty lines before the request line are skipped.
  std::size_t skip = 0;
  while (skip < buffer.size() && (buffer[skip] == '\r' || buffer[skip] == '\n')) ++skip;
  // Skipped bytes count in consumed below, so the blank lines leave the buffer with the request.
  std::string_view rest = buffer.substr(skip);
  std::size_t end = HeaderEnd(rest);
  if (end == std::string_view::npos) {
    // No header end yet: wait, unless the buffered part already exceeds the header limit.
    if (rest.size() > kMaxHttpHeaderBytes) {
      status = 431;
      return HttpParse::Bad;
    }
    return HttpParse::NeedMore;
  }
  if (end > kMaxHttpHeaderBytes) {
    status = 431;
    return HttpParse::Bad;
  }
  std::vector<std::string_view> lines = SplitLines(rest.substr(0, end));
  out = HttpRequest{};
  // out is reset only once a whole header block is present; ParseRequestLine sets its own status.
  if (lines.empty() || !ParseRequestLine(lines[0], out, status)) {
    if (lines.empty()) status = 400;
    return HttpParse::Bad;
  }
  if (lines.size() - 1 > kMaxHttpHeaderLines) {
    status = 431;
    return HttpParse::Bad;
  }
  bool haveLength = false;
  std::size_t length = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // The header block's closing empty line ends the loop.
    if (line.empty()) break;
    std::size_t colon = line.find(':');
    // Folded lines and whitespace before the colon are refused (RFC 9112
    // sections 5.1 and 5.2).
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
      status = 400;
      return HttpParse::Bad;
    }
    std::string_view name = line.substr(0, colon);
    std::string_view value = Trim(line.substr(colon + 1));
    // Any Transfer-Encoding is refused before the body is framed, whatever its value and wherever
    // Content-Length stands.
    if (EqualsNoCase(name, "Transfer-Encoding")) {
      status = 501;
      return HttpParse::Bad;
    }
    if (EqualsNoCase(name, "Content-Length")) {
      std::size_t n = 0;
      // Repeated Content-Length must agree: 5 twice passes, 5 then 6 gets 400; a list such as 5, 5
      // fails the digit check.
      if (!ParseContentLength(value, n) || (haveLength && n != length)) {
        status = 400;
        return HttpParse::Bad;
      }
      haveLength = true;
      length = n;
    }
    out.headers.emplace_back(std::string(name), std::string(value));
  }
  // Without Content-Length the body is empty, and any bytes after the headers start the next
  // request.
  if (length > kMaxHttpBodyBytes) {
    status = 413;
    return HttpParse::Bad;
  }
  // E.g. 2 skipped bytes, an 18-byte header block and Content-Length 5 give 25; fewer buffered
  // bytes means wait.
  std::size_t total = skip + end + length;
  if (buffer.size() < total) return HttpParse::NeedMore;
  out.body = std::string(buffer.substr(skip + end, length));
  consumed = total;
  return HttpParse::Complete;
}

const char* HttpReason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

std::string HttpResponseText(const HttpResponse& response, bool keepAlive) {
  // Content-Length always comes from the body; extra headers follow the standard ones as given.
  // Status 404 with body Not Found and a line feed gives Content-Length: 10.
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + HttpReason(response.status) + "\r\n";
  out += "Server: tessaly-sim\r\n";
  out += "Content-Type: " + response.contentType + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  for (const auto& [k, v] : response.headers) out += k + ": " + v + "\r\n";
  out += "\r\n";
  out += response.body;
  return out;
}

}  // namespace tessaly::sim
