// UsernameToken digest and its header text.
#include "devlibs/onvif/core/ws_security.h"

#include <cstdio>

#include "core/base64.h"
#include "devlibs/onvif/core/digests.h"
#include "devlibs/onvif/core/onvif_namespaces.h"
#include "devlibs/onvif/core/secret_text.h"
#include "devlibs/onvif/core/xml_document.h"

namespace tessaly::onvif {

namespace {

constexpr std::string_view kDigestType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
constexpr std::string_view kBase64Encoding =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";

// Days since 1970-01-01 of a civil date (the well-known era-based formula).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Shifts the year to start in March, so the leap day falls last; January and February become
  // months 10 and 11 of the previous year.
  y -= m <= 2;
  // Floor division into 400-year eras, rounding toward minus infinity for negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5 + 0 =
  // 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Subtracting 719468 makes 1970-01-01 give 0: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4
  // * 146097 + 135080 = 719468.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password) {
  // The input holds the password: built in one buffer, wiped after use.
  std::string input;
  // The digest covers nonce, created and password in this order, with the nonce as raw bytes, not
  // its Base64.
  input.reserve(nonce.size() + created.size() + password.size());
  input.append(nonce).append(created).append(password);
  const Sha1Digest digest = Sha1(input);
  // Wiped right after hashing, so the joined copy holding the password lives only as long as Sha1
  // needs it.
  WipeText(input);
  return Base64Encode(digest.data(), digest.size());
}

std::int64_t UnixSeconds(int year, int month, int day, int hour, int minute, int second) {
  // Days are int64, so dates far from 1970 stay in range. Hour, minute and second are not
  // range-checked, so 24:00:00 counts as the next day's midnight.
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
         minute * 60 + second;
}

std::string FormatUtc(std::int64_t unixSeconds) {
  std::int64_t days = unixSeconds / 86400;
  // C++ division truncates toward zero, so a negative remainder is moved into 0..86399 and the day
  // stepped back: -1 gives day -1 at 23:59:59.
  std::int64_t rest = unixSeconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // The inverse of DaysFromCivil.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  // Turns the March-based month back: mp 0..9 are March to December, and 10 and 11 are January and
  // February, which belong to the next year (hence month <= 2 added to year).
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
  char text[40];
  // %04lld pads the year to at least four digits, and 40 bytes hold any int64 year.
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(year), month, day,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return text;
}

std::string SecurityHeader(std::string_view user, std::string_view password, std::string_view nonce,
                           std::string_view created) {
  std::string text = "<Security s:mustUnderstand=\"1\" xmlns=\"";
  text += ns::kSecurity;
  text += "\"><UsernameToken><Username>";
  // Only the user name is escaped. Digest, nonce and created are inserted as they are, and created
  // must be the same text that was hashed.
  text += EscapeXml(user);
  text += "</Username><Password Type=\"";
  text += kDigestType;
  text += "\">";
  text += PasswordDigest(nonce, created, password);
  text += "</Password><Nonce EncodingType=\"";
  text += kBase64Encoding;
  text += "\">";
  // The nonce travels Base64-encoded, while the digest used its raw bytes.
  text += Base64Encode(nonce);
  text += "</Nonce><Created xmlns=\"";
  text += ns::kSecurityUtility;
  text += "\">";
  text += created;
  text += "</Created></UsernameToken></Security>";
  return text;
}

}  // namespace tessaly::onvif
