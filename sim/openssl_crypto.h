// The device link login proof's primitives in the simulator: HMAC-SHA256
// and random bytes from OpenSSL's libcrypto.
#pragma once

#include "devlibs/link/core/challenge_response.h"

namespace tessaly::sim {

class OpenSslHmacSha256 : public devlink::HmacSha256 {
 public:
  bool Compute(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* message, std::size_t messageSize,
               devlink::Proof& out) override;
};

class OpenSslRandom : public devlink::RandomBytes {
 public:
  bool Fill(std::uint8_t* bytes, std::size_t size) override;
};

}  // namespace tessaly::sim
