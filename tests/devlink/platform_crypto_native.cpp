// OpenSSL, as the simulator uses it.
#include "sim/openssl_crypto.h"
#include "tests/devlink/platform_crypto.h"

namespace devlink_test {

std::unique_ptr<tessaly::devlink::HmacSha256> MakePlatformHmac() {
  return std::make_unique<tessaly::sim::OpenSslHmacSha256>();
}
std::unique_ptr<tessaly::devlink::RandomBytes> MakePlatformRandom() {
  return std::make_unique<tessaly::sim::OpenSslRandom>();
}

}  // namespace devlink_test
