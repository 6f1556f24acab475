// WS-Security UsernameToken with a password digest (OASIS Username Token
// Profile 1.0 section 3.1): the credentials ONVIF devices check on every
// call that needs a user.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly::onvif {

// Bytes of the random nonce in each token.
constexpr std::size_t kNonceBytes = 16;

// Base64(SHA-1(nonce + created + password)), nonce as raw bytes.
std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password);

// "YYYY-MM-DDThh:mm:ssZ" of seconds since 1970-01-01 UTC.
std::string FormatUtc(std::int64_t unixSeconds);

// Seconds since 1970-01-01 UTC of a proleptic Gregorian date and time.
std::int64_t UnixSeconds(int year, int month, int day, int hour, int minute, int second);

// The Security header element (inner XML of the SOAP Header) carrying the
// token. `user` and `password` are UTF-8; `nonce` is kNonceBytes raw bytes.
std::string SecurityHeader(std::string_view user, std::string_view password, std::string_view nonce,
                           std::string_view created);

}  // namespace tessaly::onvif
