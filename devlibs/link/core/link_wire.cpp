// Hello, frame header and the frame reader.
#include "devlibs/link/core/link_wire.h"

#include <algorithm>
#include <cstring>

#include "core/byte_io.h"

namespace tessaly::devlink {

// Built once on the first call; this dialect has no ServerInfo or ServerEvent frames.
const LinkDialect& SdkDialect() {
  static const LinkDialect dialect{{'Q', 'V', 'N', 'E', 'T', 'S', 'D', 'K'}, "QV-NET-SDK-AUTH-1", false};
  return dialect;
}

// Built once on the first call; this dialect's device also sends ServerInfo and ServerEvent
// frames.
const LinkDialect& KelDialect() {
  static const LinkDialect dialect{{'K', 'E', 'L', 'N', 'E', 'T', 'S', 'V'}, "KELNET-AUTH-1", true};
  return dialect;
}

// The size field is always kHelloSize, so this side never sends the longer Hellos that ReadHello
// accepts.
std::vector<std::uint8_t> EncodeHello(const LinkDialect& dialect, std::uint8_t flags, const Nonce& clientNonce) {
  ByteWriter w(kHelloSize);
  w.raw(0, dialect.magic.data(), kMagicSize);
  w.u16be(8, kProtocolVersion);
  w.u16be(10, static_cast<std::uint16_t>(kHelloSize));
  w.u8(12, flags);
  w.raw(16, clientNonce.data(), kNonceSize);
  return w.bytes();
}

HelloRead ReadHello(const LinkDialect& dialect, const std::uint8_t* data, std::size_t size, Hello& hello,
                    std::size_t& consumed) {
  // Only the magic bytes that have arrived are compared, so a matching 5-byte start gives
  // kNeedMore while a wrong first byte gives kNotThisProtocol at once.
  const std::size_t magicBytes = std::min(size, kMagicSize);
  if (std::memcmp(data, dialect.magic.data(), magicBytes) != 0) return HelloRead::kNotThisProtocol;
  if (size < 12) return HelloRead::kNeedMore;
  ByteReader r(data, size);
  const std::size_t declared = r.u16be(10);
  // Sizes 48 to 256 are accepted; the bytes past 48 are consumed but not read.
  if (declared < kHelloSize || declared > kMaxHelloSize) return HelloRead::kNotThisProtocol;
  if (size < declared) return HelloRead::kNeedMore;
  hello.version = r.u16be(8);
  hello.flags = r.u8(12);
  std::memcpy(hello.clientNonce.data(), data + 16, kNonceSize);
  consumed = declared;
  return HelloRead::kComplete;
}

void WriteFrameHeader(std::uint8_t* at, std::uint16_t type, std::size_t size) {
  ByteWriter header(kFrameHeaderSize);
  header.u16be(0, type);
  header.u32be(4, static_cast<std::uint32_t>(size));
  std::memcpy(at, header.bytes().data(), kFrameHeaderSize);
}

void AppendFrame(std::vector<std::uint8_t>& out, std::uint16_t type, const std::uint8_t* payload, std::size_t size) {
  // The buffer is grown before the header pointer is taken, because resize may move the data.
  out.resize(out.size() + kFrameHeaderSize);
  WriteFrameHeader(out.data() + out.size() - kFrameHeaderSize, type, size);
  if (size != 0) out.insert(out.end(), payload, payload + size);
}

void FrameReader::Add(const std::uint8_t* data, std::size_t size) {
  if (broken_ || size == 0) return;
  // Taken bytes are dropped before the buffer grows, so it never holds more
  // than one frame and the bytes that arrived with it.
  if (start_ != 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

FrameReader::Next FrameReader::Take(Frame& frame) {
  // Once broken, the reader stays broken: Add drops input and Take keeps answering kTooLarge.
  if (broken_) return Next::kTooLarge;
  const std::size_t available = buffer_.size() - start_;
  if (available < kFrameHeaderSize) return Next::kNeedMore;
  ByteReader r(buffer_.data() + start_, available);
  const std::uint32_t length = r.u32be(4);
  // The length is checked before the payload arrives, so an oversized frame fails at once instead
  // of being buffered.
  if (length > maxPayload_) {
    broken_ = true;
    buffer_.clear();
    start_ = 0;
    return Next::kTooLarge;
  }
  // For example, a declared length of 100 with 60 bytes available leaves 52 payload bytes, so it
  // waits for more.
  if (available - kFrameHeaderSize < length) return Next::kNeedMore;
  frame.type = r.u16be(0);
  frame.payload = buffer_.data() + start_ + kFrameHeaderSize;
  frame.size = length;
  // Taken bytes stay in the buffer until the next Add erases them, which keeps frame.payload
  // valid.
  start_ += kFrameHeaderSize + length;
  return Next::kFrame;
}

}  // namespace tessaly::devlink
