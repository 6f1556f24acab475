// The two framings of an HTTP answer over one header reader and one set of
// bounds.
#include "http/http_response.h"

#include <algorithm>
#include <cstdint>

namespace tessaly {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Lengths are read into 64 bits and saturate there, then compared with the
// bounds before they are narrowed: on the 32-bit build a size_t holds only
// ten decimal digits, and a huge length would wrap to a small one.
constexpr std::uint64_t kLengthCeiling = std::uint64_t{1} << 40;

// Decimal digits only (leading zeros allowed).
bool ParseLength(std::string_view text, std::uint64_t& value) {
  text = Trim(text);
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = std::min(kLengthCeiling, value * 10 + static_cast<std::uint64_t>(c - '0'));
  }
  return true;
}

bool ParseHexLength(std::string_view text, std::uint64_t& value) {
  text = Trim(text.substr(0, text.find(';')));  // chunk extensions are ignored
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

std::vector<std::string> HttpResponseReader::Headers(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers_) {
    if (EqualsNoCase(key, name)) values.push_back(value);
  }
  return values;
}

bool HttpResponseReader::HeaderLine(std::string_view line) {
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
  headers_.emplace_back(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
  return true;
}

bool HttpResponseReader::StartBody() {
  if (framing_ == HttpFraming::kUntilClose) {
    untilClose_ = true;
    state_ = State::kBody;
    return true;
  }
  if (status_ == 0) return false;
  // An interim 1xx answer is followed by the real one.
  if (status_ >= 100 && status_ < 200) {
    status_ = 0;
    headers_.clear();
    header_.clear();
    headerEnded_ = false;
    state_ = State::kHeader;
    return true;
  }
  for (const std::string& coding : Headers("Transfer-Encoding")) {
    if (EqualsNoCase(Trim(coding), "chunked")) {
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

void HttpResponseReader::HeaderByte(char c) {
  header_ += c;
  if (c == '\n') {
    // A line feed ends the header when its line held nothing but CR; a lone
    // LF counts as a line end too, as some devices send.
    const bool empty = lineContent_ == 0;
    std::string line = std::move(line_);
    line_.clear();
    lineContent_ = 0;
    if (empty) {
      headerEnded_ = true;
      if (!StartBody()) Fail();
      return;
    }
    if (framing_ == HttpFraming::kByHeaders) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!HeaderLine(line)) return Fail();
    }
  } else {
    if (c != '\r') ++lineContent_;
    if (framing_ == HttpFraming::kByHeaders) line_ += c;
  }
  if (!headerEnded_ && header_.size() >= kMaxHttpHeaderBytes) {
    // Taken as ended there by the client that reads until the close; an
    // answer framed by its headers cannot be read any further.
    headerEnded_ = true;
    if (framing_ == HttpFraming::kUntilClose) {
      state_ = State::kComplete;
    } else {
      Fail();
    }
  }
}

void HttpResponseReader::LineByte(char c) {
  if (c != '\n') {
    if (line_.size() >= kMaxHttpChunkLineBytes) return Fail();
    line_ += c;
    return;
  }
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  const std::string line = std::move(line_);
  line_.clear();
  if (state_ == State::kChunkSize) {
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
}

std::size_t HttpResponseReader::BodyBytes(std::string_view bytes) {
  std::size_t take = bytes.size();
  if (!untilClose_ || state_ == State::kChunkData) take = std::min(take, remaining_);
  if (body_.size() + take > kMaxHttpBodyBytes) {
    if (framing_ == HttpFraming::kByHeaders) {
      Fail();
      return take;
    }
    // The client that reads until the close keeps what fits and is done.
    take = kMaxHttpBodyBytes - body_.size();
    body_.append(bytes.substr(0, take));
    state_ = State::kComplete;
    return take;
  }
  body_.append(bytes.substr(0, take));
  if (untilClose_ && state_ == State::kBody) return take;
  remaining_ -= take;
  if (remaining_ == 0) state_ = state_ == State::kBody ? State::kComplete : State::kChunkDataEnd;
  return take;
}

void HttpResponseReader::Feed(std::string_view bytes) {
  if (Done()) return;
  totalBytes_ += bytes.size();
  if (framing_ == HttpFraming::kByHeaders && totalBytes_ > kMaxHttpResponseBytes) return Fail();
  std::size_t pos = 0;
  while (pos < bytes.size() && !Done()) {
    switch (state_) {
      case State::kHeader:
        HeaderByte(bytes[pos++]);
        break;
      case State::kChunkSize:
      case State::kChunkDataEnd:
      case State::kTrailer:
        LineByte(bytes[pos++]);
        break;
      case State::kBody:
      case State::kChunkData:
        pos += BodyBytes(bytes.substr(pos));
        break;
      case State::kComplete:
      case State::kFailed:
        break;
    }
  }
}

void HttpResponseReader::End() {
  if (Done()) return;
  if (framing_ == HttpFraming::kUntilClose || (state_ == State::kBody && untilClose_)) {
    state_ = State::kComplete;
  } else {
    state_ = State::kFailed;
  }
}

}  // namespace tessaly
