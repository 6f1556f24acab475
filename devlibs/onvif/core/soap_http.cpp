// SOAP POST text and the incremental answer reader (RFC 9112 framing).
#include "devlibs/onvif/core/soap_http.h"

#include <algorithm>
#include <cstdint>

#include "devlibs/onvif/core/xml_document.h"

namespace tessaly::onvif {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Lengths are read into 64 bits and saturate there, then compared with the
// bounds before they are narrowed: on the 32-bit build a size_t holds only
// ten decimal digits, and a huge length would wrap to a small one.
constexpr std::uint64_t kLengthCeiling = std::uint64_t{1} << 40;

// Decimal digits only (leading zeros allowed).
bool ParseLength(std::string_view text, std::uint64_t& value) {
  text = TrimXml(text);
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = std::min(kLengthCeiling, value * 10 + static_cast<std::uint64_t>(c - '0'));
  }
  return true;
}

bool ParseHexLength(std::string_view text, std::uint64_t& value) {
  text = TrimXml(text.substr(0, text.find(';')));  // chunk extensions are ignored
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f') {
      digit = LowerAscii(c) - 'a' + 10;
    } else {
      return false;
    }
    value = std::min(kLengthCeiling, value * 16 + static_cast<std::uint64_t>(digit));
  }
  return true;
}

}  // namespace

std::string BuildSoapPost(const SoapPost& post) {
  std::string text = "POST " + (post.path.empty() ? std::string("/") : post.path) + " HTTP/1.1\r\n";
  text += "Host: " + post.host;
  if (post.port != 80) text += ":" + std::to_string(post.port);
  text += "\r\n";
  text += "Content-Type: application/soap+xml; charset=utf-8; action=\"" + post.action + "\"\r\n";
  text += "Content-Length: " + std::to_string(post.body.size()) + "\r\n";
  text += "Connection: close\r\n";
  if (!post.authorization.empty()) text += "Authorization: " + post.authorization + "\r\n";
  text += "\r\n";
  text += post.body;
  return text;
}

std::vector<std::string> HttpAnswerReader::Headers(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers_) {
    if (EqualsNoCase(key, name)) values.push_back(value);
  }
  return values;
}

bool HttpAnswerReader::HeaderLine(std::string_view line) {
  if (status_ == 0) {
    // "HTTP/1.x 200 OK"
    if (line.substr(0, 5) != "HTTP/") return false;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space + 4 > line.size()) return false;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
      if (line[i] < '0' || line[i] > '9') return false;
      status = status * 10 + (line[i] - '0');
    }
    status_ = status;
    return status_ >= 100;
  }
  if (headers_.size() >= kMaxHttpHeaderLines) return false;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  headers_.emplace_back(std::string(line.substr(0, colon)), std::string(TrimXml(line.substr(colon + 1))));
  return true;
}

bool HttpAnswerReader::StartBody() {
  // An interim 1xx answer is followed by the real one.
  if (status_ >= 100 && status_ < 200) {
    status_ = 0;
    headers_.clear();
    state_ = State::kHeader;
    return true;
  }
  for (const std::string& coding : Headers("Transfer-Encoding")) {
    if (EqualsNoCase(TrimXml(coding), "chunked")) {
      state_ = State::kChunkSize;
      return true;
    }
    return false;  // a coding this reader cannot undo
  }
  const std::vector<std::string> lengths = Headers("Content-Length");
  if (!lengths.empty()) {
    std::uint64_t length = 0;
    if (!ParseLength(lengths.front(), length) || length > kMaxHttpBodyBytes) return false;
    remaining_ = static_cast<std::size_t>(length);
    state_ = remaining_ == 0 ? State::kComplete : State::kBody;
    return true;
  }
  untilClose_ = true;
  state_ = State::kBody;
  return true;
}

void HttpAnswerReader::Feed(std::string_view bytes) {
  if (state_ == State::kComplete || state_ == State::kFailed) return;
  totalBytes_ += bytes.size();
  if (totalBytes_ > kMaxHttpAnswerBytes) return Fail();
  std::size_t pos = 0;
  while (pos < bytes.size() && state_ != State::kComplete && state_ != State::kFailed) {
    switch (state_) {
      case State::kHeader:
      case State::kChunkSize:
      case State::kChunkDataEnd:
      case State::kTrailer: {
        const char c = bytes[pos++];
        if (state_ == State::kHeader && ++headerBytes_ > kMaxHttpHeaderBytes) return Fail();
        if (c != '\n') {
          if (line_.size() >= (state_ == State::kHeader ? kMaxHttpHeaderBytes : kMaxChunkLineBytes)) return Fail();
          line_.push_back(c);
          break;
        }
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        const std::string line = std::move(line_);
        line_.clear();
        if (state_ == State::kHeader) {
          if (line.empty()) {
            if (status_ == 0 || !StartBody()) return Fail();
          } else if (!HeaderLine(line)) {
            return Fail();
          }
        } else if (state_ == State::kChunkSize) {
          std::uint64_t size = 0;
          if (!ParseHexLength(line, size) || size > kMaxHttpBodyBytes - body_.size()) return Fail();
          remaining_ = static_cast<std::size_t>(size);
          state_ = remaining_ == 0 ? State::kTrailer : State::kChunkData;
        } else if (state_ == State::kChunkDataEnd) {
          if (!line.empty()) return Fail();
          state_ = State::kChunkSize;
        } else if (line.empty()) {
          state_ = State::kComplete;
        }
        break;
      }
      case State::kBody:
      case State::kChunkData: {
        std::size_t take = bytes.size() - pos;
        if (!untilClose_ || state_ == State::kChunkData) take = std::min(take, remaining_);
        if (body_.size() + take > kMaxHttpBodyBytes) return Fail();
        body_.append(bytes.substr(pos, take));
        pos += take;
        if (untilClose_ && state_ == State::kBody) break;
        remaining_ -= take;
        if (remaining_ == 0) state_ = state_ == State::kBody ? State::kComplete : State::kChunkDataEnd;
        break;
      }
      case State::kComplete:
      case State::kFailed:
        break;
    }
  }
}

void HttpAnswerReader::End() {
  if (state_ == State::kBody && untilClose_) {
    state_ = State::kComplete;
  } else if (state_ != State::kComplete) {
    state_ = State::kFailed;
  }
}

}  // namespace tessaly::onvif
