// The platform's HMAC and random bytes for the crypto vector tests: OpenSSL
// natively (platform_crypto_native.cpp), BCrypt under Wine
// (platform_crypto_win.cpp).
#pragma once

#include <memory>

#include "devlibs/link/core/challenge_response.h"

namespace devlink_test {

std::unique_ptr<tessaly::devlink::HmacSha256> MakePlatformHmac();
std::unique_ptr<tessaly::devlink::RandomBytes> MakePlatformRandom();

}  // namespace devlink_test
