// BCrypt, as the device SDK and KEL libraries use it.
#include "devlibs/link/bcrypt_crypto_win.h"
#include "tests/devlink/platform_crypto.h"

namespace devlink_test {

std::unique_ptr<tessaly::devlink::HmacSha256> MakePlatformHmac() {
  return std::make_unique<tessaly::devlink::BcryptHmacSha256>();
}
std::unique_ptr<tessaly::devlink::RandomBytes> MakePlatformRandom() {
  return std::make_unique<tessaly::devlink::BcryptRandom>();
}

}  // namespace devlink_test
