// HTTP Digest access authentication (RFC 7616, with the RFC 2617 forms
// devices still use): reading a device's challenge and computing the
// Authorization header. MD5 and MD5-sess only, with qop "auth" or none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::onvif {

struct DigestChallenge {
  std::string realm;
  std::string nonce;
  std::string opaque;
  bool hasOpaque = false;
  bool session = false;  // algorithm MD5-sess
  bool qopAuth = false;  // qop "auth" offered (otherwise the RFC 2069 form)
  bool stale = false;
};

// Reads one WWW-Authenticate value. False when it is not a Digest challenge
// this client can answer (no nonce, another algorithm, only qop auth-int).
bool ParseDigestChallenge(std::string_view header, DigestChallenge& challenge);
// The first answerable Digest challenge among several header values.
bool PickDigestChallenge(const std::vector<std::string>& headers, DigestChallenge& challenge);

// The value of the Authorization header for one request. `cnonce` is any
// client-chosen text; `count` is the nonce count (1 for the first use of a
// nonce).
std::string DigestAuthorization(const DigestChallenge& challenge, std::string_view user, std::string_view password,
                                std::string_view method, std::string_view uri, std::string_view cnonce,
                                std::uint32_t count);

}  // namespace tessaly::onvif
