// The raw TCP firmware stream: the command that announces a package, the
// 4-byte length field that some devices expect after it, the chunk and reply
// sizes, the progress shown while the package goes out, the device's final
// reply and the result codes of the three stream workers. Byte work only;
// the workers move the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly {

// The three ways a package streams to a device's HTTP port.
enum class StreamKind {
  kPlain,        // command, package; the final reply must carry "@code@"
  kWebTracked,   // command, length field, package; then progress over HTTP
  kPingTracked,  // command, length field, package; then a bounded ping wait
};

// True for the kinds that send the 4-byte length field after the command
// reply.
bool SendsLengthField(StreamKind kind);

// The package goes out in reads and sends of at most this many bytes; the
// whole package is never held in memory.
constexpr std::size_t kStreamChunkBytes = 1280;
// Each device reply is read with one receive of at most this many bytes.
constexpr std::size_t kStreamReplyBytes = 1024;

// Result codes of a stream worker (m_nResult). Never shown to the user.
// PlainStreamUpgrade may also return the non-zero code a device put in its
// final reply.
enum StreamResultCode : int {
  kStreamOk = 0,
  kStreamFileUnreadable = 102,       // the package cannot be opened, or a read failed or ended early
  kStreamFileEmpty = 103,            // the package has no bytes
  kStreamLookupFailed = 201,         // the device address did not resolve
  kStreamNoSocket = 202,             // no TCP socket, or its time-outs were refused
  kStreamConnectFailed = 203,        // refused, or not connected within the connect time-out
  kStreamNoCommandReply = 204,       // the command got no reply
  kStreamChunkNotSent = 205,         // a package chunk did not go out whole
  kStreamCommandNotSent = 206,       // the command did not go out whole (length-field kinds)
  kStreamBadFinalReply = 400,        // plain stream: no final reply, or one without "@"
  kStreamDeviceKeptAnswering = 401,  // the device still answered pings after the give-up time
  kStreamProgressStalled = 402,      // the reported progress did not change for the give-up time
  kStreamStopped = 403,              // the panel asked the worker to stop (it is closing)
};

// "CMD:UPGRADE MCTP/1.0 CS\n@<length>@\nEND\n": the length in unsigned
// decimal, its low 32 bits; lines end with a single LF; no terminator.
std::string UpgradeCommandText(std::uint64_t packageLength);

// The value of two hexadecimal digits ("0"-"9", "a"-"f", "A"-"F"), or -1
// when either is any other character.
int HexPairToByte(char high, char low);

// The length field as it goes on the wire: the length in network byte order
// as the (little-endian) program holds it, printed as "%08x" and read back
// pair by pair with HexPairToByte. The bytes come out least significant
// first: 1000 gives E8 03 00 00.
std::array<std::uint8_t, 4> LengthField(std::uint32_t packageLength);

// The upload's share of the bar: half the percentage sent, so 0 to 50
// (64-bit arithmetic; 0 for an empty package).
int UploadProgress(std::uint64_t sent, std::uint64_t length);

// The plain stream's judgement of its final reply, the `size` bytes
// received: kStreamBadFinalReply when no byte came or none of them is "@";
// otherwise the number after the first "@" (read like atoi: blanks, a sign,
// digits; 0 when there are none), which is the device's result: 0 for
// success, any other value is the failure code.
int PlainFinalReplyResult(const std::uint8_t* reply, std::size_t size);

}  // namespace tessaly
