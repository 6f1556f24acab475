// The fake device's digests from OpenSSL (as the simulator's) and its clock
// from glibc.
#include <openssl/evp.h>

#include <ctime>

#include "tests/onvif/reference_platform.h"

namespace tessaly::onvif::testing {

namespace {

// Hashes the whole view in one EVP_Digest call and returns the raw bytes at the length it reports,
// 20 for SHA-1 and 16 for MD5; a failed call gives an empty string.
std::string Digest(const EVP_MD* algorithm, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, algorithm, nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

std::string ReferenceSha1(std::string_view data) { return Digest(EVP_sha1(), data); }

std::string ReferenceMd5(std::string_view data) { return Digest(EVP_md5(), data); }

// Year and month are shifted to struct tm's base (years since 1900, months from 0) and timegm
// reads the fields as UTC, not local time; e.g. 2023-11-14 22:13:20 gives 1700000000.
std::int64_t ReferenceUtcSeconds(const UtcFields& f) {
  std::tm t{};
  t.tm_year = f.year - 1900;
  t.tm_mon = f.month - 1;
  t.tm_mday = f.day;
  t.tm_hour = f.hour;
  t.tm_min = f.minute;
  t.tm_sec = f.second;
  return static_cast<std::int64_t>(timegm(&t));
}

// gmtime_r splits the seconds as UTC, and the same shifts are undone.
UtcFields ReferenceUtcFields(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm t{};
  gmtime_r(&when, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace tessaly::onvif::testing
