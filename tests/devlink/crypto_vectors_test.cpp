// Known answers of the login proof, run against the platform's HMAC: OpenSSL
// in the native build, BCrypt under Wine. The same vectors on both sides:
// RFC 4231 for HMAC-SHA256 itself, then proofs of the construction
// computed independently of this code (Python's hmac module) from the byte
// layout in docs/sdk-protocol.md and docs/kel-protocol.md.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devlibs/link/core/challenge_response.h"
#include "devlibs/link/core/link_wire.h"
#include "tests/devlink/hex.h"
#include "tests/devlink/platform_crypto.h"

namespace {

using namespace tessaly::devlink;
using devlink_test::Bytes;
using devlink_test::Hex;

// Key and data as bytes, and the expected MAC as hex text that Hex turns into bytes for the
// comparison.
struct HmacVector {
  const char* name;
  std::vector<std::uint8_t> key;
  std::vector<std::uint8_t> data;
  const char* mac;
};

// RFC 4231 section 4, test cases 1 to 4, 6 and 7 (case 5 is a truncated MAC).
std::vector<HmacVector> Rfc4231() {
  return {
      {"case 1", std::vector<std::uint8_t>(20, 0x0b), Bytes("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"case 2", Bytes("Jefe"), Bytes("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"case 3", std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"case 4", Hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<std::uint8_t>(50, 0xcd),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"case 6", std::vector<std::uint8_t>(131, 0xaa), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"case 7", std::vector<std::uint8_t>(131, 0xaa),
       Bytes("This is a test using a larger than block-size key and a larger than block-size data. The key needs "
             "to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
}

// Bytes count up from first and wrap past 0xff through the uint8 cast. From 0x00 this gives the
// device nonce, from 0x20 the client nonce.
Nonce NonceFrom(std::uint8_t first) {
  Nonce nonce{};
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(first + i);
  return nonce;
}

// Compute must succeed and write the full MAC into a Proof. Cases 6 and 7 use 131-byte keys,
// longer than SHA-256's 64-byte block, so they check that an over-long key is hashed first.
TEST(PlatformHmac, Rfc4231Vectors) {
  std::unique_ptr<HmacSha256> hmac = devlink_test::MakePlatformHmac();
  for (const HmacVector& v : Rfc4231()) {
    Proof out{};
    ASSERT_TRUE(hmac->Compute(v.key.data(), v.key.size(), v.data.data(), v.data.size(), out)) << v.name;
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), Hex(v.mac)) << v.name;
  }
}

// The dialect's authLabel is the only input that differs between the first two rows, so their
// different proofs show that the label enters the MAC.
struct ProofVector {
  const LinkDialect& dialect;
  std::string password;  // UTF-8
  std::string userName;  // UTF-8
  const char* proof;
};

// Device nonce 00 01 .. 1f, client nonce 20 21 .. 3f.
TEST(LoginProof, KnownAnswersOfBothProtocols) {
  // Rows: the same credentials in each dialect, an empty password, and non-ASCII UTF-8 bytes in
  // both the password and the user name.
  const std::vector<ProofVector> vectors = {
      {SdkDialect(), "admin", "admin", "274a626cdc6517dd5ce8625e6d47b2a40cf473e4763f90c23782db3eb6f5f45b"},
      {KelDialect(), "admin", "admin", "9984c0b0ee7701a025e25e3a567c040f13d2500f9fef48e861b55dd97be04df1"},
      {SdkDialect(), "", "admin", "e3c5de8994390927019eeda24c0a4f96cf2dc2b606c3e783b3cec37905258bb3"},
      {KelDialect(), "p\xC3\xA4ssw\xC3\xB6rd", "\xE7\xAE\xA1\xE7\x90\x86\xE5\x91\x98",
       "92437df1d6fd0a32a294096b0c41e074283c86b6af95402a6ea099851b1e673f"},
  };
  std::unique_ptr<HmacSha256> hmac = devlink_test::MakePlatformHmac();
  for (const ProofVector& v : vectors) {
    Proof proof{};
    // Argument order: label, password, device nonce, client nonce, user name. Swapping the two
    // nonces would give a different proof.
    ASSERT_TRUE(MakeLoginProof(*hmac, v.dialect.authLabel, v.password, NonceFrom(0x00), NonceFrom(0x20), v.userName,
                               proof));
    EXPECT_EQ(std::vector<std::uint8_t>(proof.begin(), proof.end()), Hex(v.proof)) << v.dialect.authLabel;
  }
}

// Two fills must differ, and the first must not be all zeros. A generator that writes nothing or
// repeats itself fails this.
TEST(PlatformRandom, FillsNoncesThatDiffer) {
  std::unique_ptr<RandomBytes> random = devlink_test::MakePlatformRandom();
  Nonce a{}, b{};
  ASSERT_TRUE(random->Fill(a.data(), a.size()));
  ASSERT_TRUE(random->Fill(b.data(), b.size()));
  EXPECT_NE(a, b);
  EXPECT_NE(a, Nonce{});
}

}  // namespace
