// SHA-1 against the FIPS 180 / RFC 3174 vectors, MD5 against RFC 1321's,
// the WS-Security password digest, the token's time text, and HTTP Digest
// against the RFC 2617 example.
#include <gtest/gtest.h>

#include <string>

#include "devlibs/onvif/core/digests.h"
#include "devlibs/onvif/core/http_digest.h"
#include "devlibs/onvif/core/ws_security.h"

namespace tessaly::onvif {
namespace {

// The input is a std::string so it can hold a million bytes or any byte value; the expected digest
// is lowercase hex.
struct Vector {
  std::string input;
  const char* hex;
};

TEST(Sha1, PublishedVectors) {
  const Vector vectors[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {[] {
         std::string s;
         // Ten copies of a 64-byte string give a 640-byte input, which spans several hash blocks.
         for (int i = 0; i < 10; ++i) s += "0123456701234567012345670123456701234567012345670123456701234567";
         return s;
       }(),
       "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
  };
  for (const Vector& v : vectors) {
    const Sha1Digest digest = Sha1(v.input);
    // Only the first 20 characters go into the failure message, so the million-byte input does not
    // flood the output.
    EXPECT_EQ(HexLower(digest.data(), digest.size()), v.hex) << v.input.substr(0, 20);
  }
}

TEST(Md5, Rfc1321Vectors) {
  const Vector vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Vector& v : vectors) {
    const Md5Digest digest = Md5(v.input);
    EXPECT_EQ(HexLower(digest.data(), digest.size()), v.hex) << v.input;
  }
}

TEST(WsSecurity, PasswordDigestIsBase64OfSha1OfNonceCreatedPassword) {
  std::string nonce;
  // Sixteen raw bytes 0 to 15, including a NUL; a std::string keeps them all because the length is
  // stored, not found by a terminator.
  for (int i = 0; i < 16; ++i) nonce.push_back(static_cast<char>(i));
  // Computed independently: base64(sha1(bytes 0..15 + created + "secret")).
  EXPECT_EQ(PasswordDigest(nonce, "2024-01-02T03:04:05Z", "secret"), "YIx2IFyJHWm9O2pcDF4Jrw5A8Ls=");
}

TEST(WsSecurity, SecurityHeaderCarriesEscapedUserAndToken) {
  // "a<b" checks that the user name is XML-escaped. The expected password is computed by
  // PasswordDigest from the same inputs, so this test checks where values are placed, not the
  // digest itself.
  const std::string header = SecurityHeader("a<b", "pw", std::string(16, '\0'), "2024-01-02T03:04:05Z");
  EXPECT_NE(header.find("<Username>a&lt;b</Username>"), std::string::npos);
  EXPECT_NE(header.find("#PasswordDigest\">" + PasswordDigest(std::string(16, '\0'), "2024-01-02T03:04:05Z", "pw") +
                        "</Password>"),
            std::string::npos);
  EXPECT_NE(header.find(">AAAAAAAAAAAAAAAAAAAAAA==</Nonce>"), std::string::npos);
  EXPECT_NE(header.find(">2024-01-02T03:04:05Z</Created>"), std::string::npos);
  // The header must be a single line with no newline in it.
  EXPECT_EQ(header.find('\n'), std::string::npos);
}

TEST(WsSecurity, UtcTextRoundTrips) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  // The cases include the leap day of 2000 and 2100-02-28, since 2100 is not a leap year;
  // 4107542399 is beyond the signed 32-bit range, so 64-bit seconds are required.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1700000000, "2023-11-14T22:13:20Z"},
      {4107542399, "2100-02-28T23:59:59Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatUtc(c.seconds), c.text);
  }
  // UnixSeconds is checked as the inverse of FormatUtc for two of the cases above.
  EXPECT_EQ(UnixSeconds(2023, 11, 14, 22, 13, 20), 1700000000);
  EXPECT_EQ(UnixSeconds(2000, 2, 29, 0, 0, 0), 951782400);
}

// RFC 2617 section 3.5.
TEST(HttpDigest, Rfc2617Example) {
  DigestChallenge challenge;
  ASSERT_TRUE(ParseDigestChallenge(
      "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
      "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
      challenge));
  // qopAuth is set because "auth" is offered alongside "auth-int".
  EXPECT_TRUE(challenge.qopAuth);
  EXPECT_EQ(challenge.realm, "testrealm@host.com");
  const std::string header =
      DigestAuthorization(challenge, "Mufasa", "Circle Of Life", "GET", "/dir/index.html", "0a4f113b", 1);
  EXPECT_NE(header.find("response=\"6629fae49393a05397450978507c4ef1\""), std::string::npos) << header;
  EXPECT_NE(header.find("nc=00000001"), std::string::npos);
  EXPECT_NE(header.find("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""), std::string::npos);
}

TEST(HttpDigest, ChallengesItCannotAnswerAreRefused) {
  DigestChallenge challenge;
  EXPECT_FALSE(ParseDigestChallenge("Basic realm=\"x\"", challenge));
  EXPECT_FALSE(ParseDigestChallenge("Digest realm=\"x\"", challenge)) << "no nonce";
  // A SHA-256 algorithm is refused, and a qop that offers only auth-int is refused on the next
  // line.
  EXPECT_FALSE(ParseDigestChallenge("Digest realm=\"x\", nonce=\"n\", algorithm=SHA-256", challenge));
  EXPECT_FALSE(ParseDigestChallenge("Digest realm=\"x\", nonce=\"n\", qop=\"auth-int\"", challenge));
  // The scheme name is matched case-insensitively, values may be unquoted, MD5-sess sets session,
  // and stale=TRUE is accepted in capitals.
  EXPECT_TRUE(ParseDigestChallenge("digest nonce=n,realm=r,algorithm=MD5-sess,stale=TRUE", challenge));
  EXPECT_TRUE(challenge.session);
  EXPECT_TRUE(challenge.stale);
  EXPECT_FALSE(challenge.qopAuth);
  // PickDigestChallenge skips the Basic challenge and takes the first Digest one it can answer.
  EXPECT_TRUE(PickDigestChallenge({"Basic realm=\"x\"", "Digest realm=\"r\", nonce=\"n\""}, challenge));
  EXPECT_EQ(challenge.nonce, "n");
}

}  // namespace
}  // namespace tessaly::onvif
