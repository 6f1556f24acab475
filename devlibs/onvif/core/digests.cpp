// SHA-1 and MD5 over a whole message in memory. Both pad the message the
// same way (a 1 bit, zeros, the bit length in 8 bytes) and differ in the
// length's byte order and the compression function.
#include "devlibs/onvif/core/digests.h"

#include <vector>

namespace tessaly::onvif {

namespace {

// Called here only with 1 to 31 bits; a shift by 32 would be undefined for a 32-bit value.
std::uint32_t RotateLeft(std::uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// The message padded to a multiple of 64 bytes (FIPS 180-4 section 5.1.1,
// RFC 1321 section 3.1-3.2).
std::vector<std::uint8_t> Pad(std::string_view data, bool bigEndianLength) {
  std::vector<std::uint8_t> block(data.begin(), data.end());
  block.push_back(0x80);
  while (block.size() % 64 != 56) block.push_back(0);
  const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
  for (int i = 0; i < 8; ++i) {
    // SHA-1 writes the bit count high byte first, MD5 low byte first; 3 bytes give 24 bits either
    // way.
    const int shift = bigEndianLength ? 56 - 8 * i : 8 * i;
    block.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  return block;
}

}  // namespace

Sha1Digest Sha1(std::string_view data) {
  // Five-word chaining state; each 64-byte block's round results are added back into it.
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  const std::vector<std::uint8_t> message = Pad(data, true);
  for (std::size_t offset = 0; offset < message.size(); offset += 64) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
      const std::uint8_t* p = &message[offset + 4 * t];
      // Each block is read as sixteen big-endian words.
      w[t] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
    // Expands the sixteen words to the 80 the rounds consume.
    for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    // Four groups of 20 rounds, each with its own boolean function and constant.
    for (int t = 0; t < 80; ++t) {
      std::uint32_t f;
      std::uint32_t k;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const std::uint32_t temp = RotateLeft(a, 5) + f + e + k + w[t];
      // Registers shift down one place each round, b rotated by 30 on its way into c.
      e = d;
      d = c;
      c = RotateLeft(b, 30);
      b = a;
      a = temp;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  Sha1Digest digest;
  // Big-endian output: byte i comes from word i / 4, high byte first, so byte 5 is bits 16 to 23
  // of h[1].
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

Md5Digest Md5(std::string_view data) {
  // RFC 1321 section 3.4: per-round shifts and the sine table.
  static constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                     5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                     4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                     6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  static constexpr std::uint32_t kSine[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  // Same padding as SHA-1 but with the length little-endian.
  const std::vector<std::uint8_t> message = Pad(data, false);
  for (std::size_t offset = 0; offset < message.size(); offset += 64) {
    std::uint32_t m[16];
    for (int t = 0; t < 16; ++t) {
      const std::uint8_t* p = &message[offset + 4 * t];
      // MD5 reads its words little-endian, the reverse of SHA-1.
      m[t] = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    // Sixty-four rounds in four groups of 16; g picks the message word, so round 17 uses
    // (5*17+1)%16 = 6 and round 50 uses (7*50)%16 = 14.
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      const std::uint32_t rotated = RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
      // Old d moves to a, c to d, b to c; the new b is the old b plus the rotated sum.
      a = d;
      d = c;
      c = b;
      b = b + rotated;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
  Md5Digest digest;
  // Little-endian output: byte 5 is bits 8 to 15 of h[1].
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (8 * (i % 4)));
  return digest;
}

std::string HexLower(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High nibble first, so 0x3A becomes "3a"; the text is always twice the byte count.
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace tessaly::onvif
