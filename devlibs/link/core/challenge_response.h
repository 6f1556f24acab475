// The login proof of the device link protocols (device SDK and KEL): a
// challenge-response in which the password never travels. Both libraries and
// both simulated device services build the proof here; the HMAC primitive
// and the random bytes come from the platform (BCrypt in the DLLs, OpenSSL in
// the simulator) through the two small interfaces below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessaly::devlink {

constexpr std::size_t kNonceSize = 32;
constexpr std::size_t kProofSize = 32;  // one HMAC-SHA256 digest
// Longest user name a login carries (UTF-8 bytes); the length goes on the
// wire as one byte.
constexpr std::size_t kMaxUserNameBytes = 64;

using Nonce = std::array<std::uint8_t, kNonceSize>;
using Proof = std::array<std::uint8_t, kProofSize>;

// HMAC-SHA256 (RFC 2104 over FIPS 180-4 SHA-256).
class HmacSha256 {
 public:
  virtual ~HmacSha256() = default;
  // Writes the HMAC of `message` under `key` to `out`; false when the
  // primitive failed (then `out` is meaningless).
  virtual bool Compute(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* message,
                       std::size_t messageSize, Proof& out) = 0;
};

// Unpredictable bytes for nonces.
class RandomBytes {
 public:
  virtual ~RandomBytes() = default;
  virtual bool Fill(std::uint8_t* bytes, std::size_t size) = 0;
};

// The exact bytes a login proof authenticates:
//   label (ASCII, no terminator) | 0x00 | device nonce (32) | client nonce (32)
//   | user name length (1 byte) | user name (UTF-8)
// The label names the protocol, so a proof made for one protocol is worthless
// in the other. A user name longer than kMaxUserNameBytes gives no bytes.
std::vector<std::uint8_t> AuthenticatedBytes(std::string_view label, const Nonce& deviceNonce,
                                             const Nonce& clientNonce, std::string_view userName);

// proof = HMAC-SHA256(key = password (UTF-8 bytes), AuthenticatedBytes(...)).
// False when the user name is too long or the primitive failed.
bool MakeLoginProof(HmacSha256& hmac, std::string_view label, std::string_view password, const Nonce& deviceNonce,
                    const Nonce& clientNonce, std::string_view userName, Proof& proof);

// Compares two proofs in time independent of where they differ.
bool ProofsEqual(const Proof& a, const Proof& b);

}  // namespace tessaly::devlink
