// Every bound of the HTTP side, in one place: what the program's client and
// the ONVIF library's SOAP calls send, and what they accept from a device.
// A device may answer anything; these keep a hostile or broken one from
// taking unbounded memory or time.
#pragma once

#include <cstddef>

namespace tessaly {

// URL parts; a longer part is cut to this many characters.
constexpr std::size_t kMaxUrlSchemeChars = 19;
constexpr std::size_t kMaxUrlHostChars = 2047;
constexpr std::size_t kMaxUrlPathChars = 2047;

// Everything of a request up to and including its empty line, and the body
// of a POST. A longer request is refused rather than cut.
constexpr std::size_t kMaxRequestHeadBytes = 4095;
constexpr std::size_t kMaxRequestBodyBytes = 256 * 1024;

// An answer's header (status line, header lines and the empty line), its
// number of header lines, its body, one chunk-size or trailer line, and
// everything received for it, framing included.
constexpr std::size_t kMaxHttpHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxHttpHeaderLines = 100;
constexpr std::size_t kMaxHttpBodyBytes = 1024 * 1024;
constexpr std::size_t kMaxHttpChunkLineBytes = 256;
constexpr std::size_t kMaxHttpResponseBytes = 4 * 1024 * 1024;

// Largest read asked of a connection at once.
constexpr std::size_t kHttpReceiveChunkBytes = 2047;

// Longest wait for the TCP connect of one request of the program's client.
constexpr int kConnectTimeoutMs = 4000;

}  // namespace tessaly
