// Authentication of the simulated ONVIF device service: WS-Security
// UsernameToken (PasswordDigest, or PasswordText) in the SOAP header, and
// the HTTP Digest challenge a device may demand on top (RFC 7616, MD5).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "sim/http_message.h"
#include "sim/xml_reader.h"

namespace tessaly::sim {

enum class WsAuth {
  Missing,   // no UsernameToken
  Accepted,
  Refused,   // wrong user, wrong password or malformed token
};

// Checks the UsernameToken in `header` (the SOAP Header, may be null).
// PasswordDigest = Base64(SHA-1(nonce bytes + Created text + password)).
WsAuth CheckUsernameToken(const XmlElement* header, const std::string& user, const std::string& password);

// Base64(SHA-1(nonce + created + password)), as a client computes it.
std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password);

// RFC 4648 section 4 decoding; white space is skipped, anything else
// outside the alphabet fails.
bool Base64Decode(std::string_view text, std::string& out);

std::string Sha1(std::string_view data);      // 20 raw bytes
std::string Md5Hex(std::string_view data);    // 32 lower-case hex digits

// HTTP Digest for one device: issues nonces and checks Authorization
// headers against them (qop "auth" only).
class HttpDigestGuard {
 public:
  // Nonces kept per device; older ones are forgotten.
  static constexpr std::size_t kMaxNonces = 64;

  explicit HttpDigestGuard(std::string realm) : realm_(std::move(realm)) {}
  // The WWW-Authenticate value of a 401 answer, with a fresh nonce.
  std::string Challenge();
  // True when `request` carries a valid Digest answer for user/password.
  bool Accepts(const HttpRequest& request, const std::string& user, const std::string& password) const;

 private:
  std::string realm_;
  std::deque<std::string> nonces_;
  std::uint64_t counter_ = 0;
};

}  // namespace tessaly::sim
