// Days to civil dates after H. Hinnant's public-domain days_from_civil
// inverse (valid over the whole 64-bit range used here).
#include "cli/iso_time.h"

#include <cstdio>

namespace tessaly::cli {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Floor division, so times before 1970 land on the right day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = FloorDiv(days, 146097);
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

}  // namespace

std::wstring Iso8601Utc(std::int64_t unixMs) {
  // Beyond about 292 million years the day count would overflow; such a
  // clock is broken, and its value is written clamped rather than wrapped.
  constexpr std::int64_t kLimit = 9000000000000000000;
  if (unixMs > kLimit) unixMs = kLimit;
  if (unixMs < -kLimit) unixMs = -kLimit;
  const std::int64_t days = FloorDiv(unixMs, kMsPerDay);
  const std::int64_t msOfDay = unixMs - days * kMsPerDay;
  const CivilDate date = CivilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<long long>(date.year),
                date.month, date.day, static_cast<int>(msOfDay / 3600000), static_cast<int>(msOfDay / 60000 % 60),
                static_cast<int>(msOfDay / 1000 % 60), static_cast<int>(msOfDay % 1000));
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

}  // namespace tessaly::cli
