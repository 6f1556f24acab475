// What the tests' fake ONVIF device checks tokens and keeps time with, taken
// from the platform instead of the library under test, so that a wrong
// digest layout or clock in the library fails below the end-to-end level:
// OpenSSL's libcrypto and the C library's UTC conversion natively, the
// system's BCrypt and the C runtime's under Windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly::onvif::testing {

// Raw digest bytes (20 and 16).
std::string ReferenceSha1(std::string_view data);
std::string ReferenceMd5(std::string_view data);

struct UtcFields {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
// Seconds since 1970-01-01 UTC and back.
std::int64_t ReferenceUtcSeconds(const UtcFields& fields);
UtcFields ReferenceUtcFields(std::int64_t seconds);

}  // namespace tessaly::onvif::testing
