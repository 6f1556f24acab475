// HMAC() and RAND_bytes() behind the device link interfaces.
#include "sim/openssl_crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>

namespace tessaly::sim {

bool OpenSslHmacSha256::Compute(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* message,
                                std::size_t messageSize, devlink::Proof& out) {
  if (keySize > INT_MAX) return false;
  // HMAC() wants a non-null key pointer even for an empty key.
  static const std::uint8_t kEmpty = 0;
  unsigned int length = 0;
  const unsigned char* digest = HMAC(EVP_sha256(), keySize == 0 ? &kEmpty : key, static_cast<int>(keySize),
                                     message, messageSize, out.data(), &length);
  return digest != nullptr && length == out.size();
}

bool OpenSslRandom::Fill(std::uint8_t* bytes, std::size_t size) {
  return size <= INT_MAX && RAND_bytes(bytes, static_cast<int>(size)) == 1;
}

}  // namespace tessaly::sim
