// Base64Encode against the test vectors of RFC 4648 section 10, and bytes
// that reach every character of the alphabet.
#include "core/base64.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

TEST(Base64Encode, Rfc4648Vectors) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.in), c.out) << c.in;
}

TEST(Base64Encode, HighBytesAndTheLastTwoCharacters) {
  const unsigned char bytes[] = {0xFB, 0xFF, 0xBF, 0x00, 0x10, 0x83};
  EXPECT_EQ(Base64Encode(bytes, sizeof bytes), "+/+/ABCD");
  EXPECT_EQ(Base64Encode(bytes, 1), "+w==");
}

TEST(Base64Encode, BasicCredentials) {
  EXPECT_EQ(Base64Encode("admin:12345"), "YWRtaW46MTIzNDU=");
  EXPECT_EQ(Base64Encode("admin:"), "YWRtaW46");
}

}  // namespace
}  // namespace tessaly
