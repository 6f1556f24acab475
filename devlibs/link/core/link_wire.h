// Framing of the device link protocols, the one wire layer under the device
// SDK library (device's HTTP port) and the KEL library (port 4000): the
// client's opening Hello, then length-prefixed frames both ways. The two
// protocols differ in their dialect: the Hello's magic, the label of the login
// proof and whether the device sends server information and events. Byte
// layouts are in docs/sdk-protocol.md and docs/kel-protocol.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devlibs/link/core/challenge_response.h"

namespace tessaly::devlink {

constexpr std::size_t kMagicSize = 8;
constexpr std::uint16_t kProtocolVersion = 1;

struct LinkDialect {
  std::array<char, kMagicSize> magic;  // first bytes of every connection
  const char* authLabel;               // label of the login proof
  bool serverMessages;                 // ServerInfo and ServerEvent frames exist
};

// The device SDK library on the device's HTTP port: magic "QVNETSDK".
const LinkDialect& SdkDialect();
// The KEL library on port 4000: magic "KELNETSV".
const LinkDialect& KelDialect();

// Hello: the client's first 48 bytes, before any frame.
//   0  8  magic
//   8  2  protocol version (1)
//  10  2  size of the Hello in bytes (48; a later version may send more)
//  12  1  flags (kHelloInstallReports)
//  13  3  zero
//  16 32  client nonce
constexpr std::size_t kHelloSize = 48;
constexpr std::size_t kMaxHelloSize = 256;
constexpr std::uint8_t kHelloInstallReports = 0x01;  // send InstallProgress while installing

struct Hello {
  std::uint16_t version = 0;
  std::uint8_t flags = 0;
  Nonce clientNonce{};
};

std::vector<std::uint8_t> EncodeHello(const LinkDialect& dialect, std::uint8_t flags, const Nonce& clientNonce);

enum class HelloRead {
  kComplete,         // `hello` filled, `consumed` bytes were the Hello
  kNeedMore,         // the bytes so far are a beginning of a Hello
  kNotThisProtocol,  // wrong magic or an impossible size
};
HelloRead ReadHello(const LinkDialect& dialect, const std::uint8_t* data, std::size_t size, Hello& hello,
                    std::size_t& consumed);

// Frame: 8-byte header, then the payload.
//   0  2  type
//   2  2  zero (receivers ignore it)
//   4  4  payload length
// Every integer on the wire is big-endian.
constexpr std::size_t kFrameHeaderSize = 8;
// Largest payload of a Data frame (package bytes), and of any other frame.
constexpr std::size_t kMaxDataPayload = 256 * 1024;
constexpr std::size_t kMaxControlPayload = 4096;

void AppendFrame(std::vector<std::uint8_t>& out, std::uint16_t type, const std::uint8_t* payload, std::size_t size);
// Writes a frame header for `size` payload bytes to the kFrameHeaderSize
// bytes at `at` (for a payload written in place after it).
void WriteFrameHeader(std::uint8_t* at, std::uint16_t type, std::size_t size);

struct Frame {
  std::uint16_t type = 0;
  const std::uint8_t* payload = nullptr;  // valid until the next Take or Add
  std::size_t size = 0;
};

// Cuts a byte stream into frames. A frame whose declared length exceeds
// `maxPayload` is an error: the stream cannot be trusted any further.
class FrameReader {
 public:
  explicit FrameReader(std::size_t maxPayload) : maxPayload_(maxPayload) {}

  void Add(const std::uint8_t* data, std::size_t size);

  enum class Next { kFrame, kNeedMore, kTooLarge };
  Next Take(Frame& frame);

  std::size_t Buffered() const { return buffer_.size() - start_; }

 private:
  std::size_t maxPayload_;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;  // first byte not yet taken
  bool broken_ = false;
};

}  // namespace tessaly::devlink
