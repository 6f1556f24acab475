// The fake device's digests from the system's BCrypt and its clock from the
// C runtime.
#include <windows.h>
#include <bcrypt.h>

#include <ctime>

#include "tests/onvif/reference_platform.h"

namespace tessaly::onvif::testing {

namespace {

// Opens a provider for the named algorithm, asks it the digest length and hashes the whole view at
// once into a string of that length. If opening the provider fails, or the length cannot be read,
// the result is empty; the provider is closed on every path once it has been opened.
std::string Hash(LPCWSTR algorithm, std::string_view data) {
  BCRYPT_ALG_HANDLE provider = nullptr;
  std::string digest;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, 0))) return digest;
  DWORD length = 0;
  DWORD written = 0;
  if (BCRYPT_SUCCESS(BCryptGetProperty(provider, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length),
                                       sizeof length, &written, 0))) {
    digest.resize(length);
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) {
      // BCryptHashData takes a non-const pointer to its input, hence the const_cast.
      BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())), static_cast<ULONG>(data.size()),
                     0);
      BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), length, 0);
      BCryptDestroyHash(hash);
    }
  }
  BCryptCloseAlgorithmProvider(provider, 0);
  return digest;
}

}  // namespace

std::string ReferenceSha1(std::string_view data) { return Hash(BCRYPT_SHA1_ALGORITHM, data); }

std::string ReferenceMd5(std::string_view data) { return Hash(BCRYPT_MD5_ALGORITHM, data); }

// After the same shifts of year and month, _mkgmtime64 reads the tm fields as UTC, the C runtime's
// match for timegm.
std::int64_t ReferenceUtcSeconds(const UtcFields& f) {
  std::tm t{};
  t.tm_year = f.year - 1900;
  t.tm_mon = f.month - 1;
  t.tm_mday = f.day;
  t.tm_hour = f.hour;
  t.tm_min = f.minute;
  t.tm_sec = f.second;
  return static_cast<std::int64_t>(_mkgmtime64(&t));
}

// _gmtime64_s splits the 64-bit seconds as UTC; year and month are shifted back to calendar
// values.
UtcFields ReferenceUtcFields(std::int64_t seconds) {
  const __time64_t when = seconds;
  std::tm t{};
  _gmtime64_s(&t, &when);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace tessaly::onvif::testing
