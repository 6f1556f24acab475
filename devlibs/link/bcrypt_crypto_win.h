// The device link login proof's primitives in the device SDK and KEL
// libraries: HMAC-SHA256 and random bytes from the system's BCrypt
// (bcrypt.dll).
#pragma once

#include "devlibs/link/core/challenge_response.h"

namespace tessaly::devlink {

class BcryptHmacSha256 : public HmacSha256 {
 public:
  bool Compute(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* message, std::size_t messageSize,
               Proof& out) override;
};

class BcryptRandom : public RandomBytes {
 public:
  bool Fill(std::uint8_t* bytes, std::size_t size) override;
};

}  // namespace tessaly::devlink
