// DesEncryptBlock against OpenSSL's single-DES ECB over many random keys and
// blocks: any table or bit-order slip shows up as a mismatch.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "netconfig/des.h"

namespace tessaly {
namespace {

// Runs one 8-byte block through OpenSSL, copying each buffer into OpenSSL's own block types first;
// the unchecked key setup builds a schedule for any key bytes, ignoring parity and weak keys, so
// every random key gives a comparison.
void OpenSslEncrypt(const DesKey& key, const std::uint8_t* in, std::uint8_t* out) {
  DES_cblock keyBlock;
  std::memcpy(keyBlock, key.data(), 8);
  DES_key_schedule schedule;
  DES_set_key_unchecked(&keyBlock, &schedule);
  DES_cblock input, output;
  std::memcpy(input, in, 8);
  DES_ecb_encrypt(&input, &output, &schedule, DES_ENCRYPT);
  std::memcpy(out, output, 8);
}

TEST(DesAgainstOpenSsl, RandomKeysAndBlocks) {
  // The fixed seed replays the same 20000 keys and blocks on every run, so the case number printed
  // on a mismatch reproduces it.
  std::mt19937_64 random(20240517);
  for (int i = 0; i < 20000; ++i) {
    DesKey key;
    std::uint8_t in[8], ours[8], theirs[8];
    for (auto& b : key) b = static_cast<std::uint8_t>(random());
    for (auto& b : in) b = static_cast<std::uint8_t>(random());
    // DesEncryptBlock takes the output buffer before the input, the reverse of OpenSslEncrypt's
    // order.
    DesEncryptBlock(key, ours, in);
    OpenSslEncrypt(key, in, theirs);
    ASSERT_EQ(0, std::memcmp(ours, theirs, 8)) << "case " << i;
  }
}

TEST(DesAgainstOpenSsl, FixedKeyOverRandomPasswords) {
  std::mt19937_64 random(6082);
  for (int i = 0; i < 2000; ++i) {
    std::uint8_t in[32], ours[32];
    for (auto& b : in) b = static_cast<std::uint8_t>(random());
    // DesEncrypt32 must act as four separate ECB blocks under kModifyPasswordKey: output bytes 8k
    // to 8k+7 must equal OpenSSL run on input bytes 8k to 8k+7 alone.
    DesEncrypt32(in, ours);
    for (int block = 0; block < 4; ++block) {
      std::uint8_t theirs[8];
      OpenSslEncrypt(kModifyPasswordKey, in + 8 * block, theirs);
      ASSERT_EQ(0, std::memcmp(ours + 8 * block, theirs, 8)) << "case " << i << " block " << block;
    }
  }
}

}  // namespace
}  // namespace tessaly
