// Asks a device's web interface whether an account is accepted: up to three
// GET queries with Basic authorisation, the first answer whose header holds
// "200 OK" accepting. Used before the modify of type codes below 500 and
// before most firmware upgrades.
#pragma once

#include <string>
#include <string_view>

#include "http/http_exchange.h"

namespace tessaly {

// Tried in this order; the first accepted one ends the check.
constexpr const char* kAuthorityQueryPaths[] = {
    "/vb.htm?paratest=authority",
    "/vb.htm?getserialnum=",
    "/vb.htm?getlongsesn=",
};

// The texts of the check, all 8-bit (converted with the ANSI code page).
struct WebAuthorityQuery {
  std::string deviceIp;    // the selected device's address text
  std::string devicePort;  // its HTTP port as listed, not the port field being edited
  std::string model;       // its model text; only emptiness matters
  std::string userName;
  std::string password;
};

enum class WebAuthority {
  kAccepted,       // a query answered "200 OK"
  kRefused,        // all three queries failed or were refused
  kEmptyPassword,  // nothing sent; the window sets the IP field back to the device's current address
  kNoModel,        // the selected row has no model: nothing sent
};

// The result as the window's CheckWebAuthority returns it: 1 accepted, 0 not.
inline int WebAuthorityAsInt(WebAuthority result) { return result == WebAuthority::kAccepted ? 1 : 0; }

// True when the header text contains "200 OK" anywhere (case-sensitive).
bool HeaderAcceptsAccount(std::string_view header);

// Runs the check through `http`. `basicAuth` receives the Base64 text of
// "userName:password" once the password is known not to be empty, and keeps
// it whatever the outcome (the window holds it between queries).
WebAuthority CheckWebAuthority(HttpGetter& http, const WebAuthorityQuery& query, std::string& basicAuth);

}  // namespace tessaly
