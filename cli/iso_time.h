// ISO 8601 timestamps in UTC for the console's listings, computed from the
// number alone so the result depends on no time zone or C library.
#pragma once

#include <cstdint>
#include <string>

namespace tessaly::cli {

// "YYYY-MM-DDThh:mm:ss.mmmZ" of milliseconds since 1970-01-01T00:00:00Z
// (proleptic Gregorian calendar; negative values reach back before 1970).
std::wstring Iso8601Utc(std::int64_t unixMs);

}  // namespace tessaly::cli
