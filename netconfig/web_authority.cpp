// The device web authority check. Only the status text decides: the serial
// number or session a device may send back in the body is not used.
#include "netconfig/web_authority.h"

#include "core/base64.h"

namespace tessaly {

bool HeaderAcceptsAccount(std::string_view header) { return header.find("200 OK") != std::string_view::npos; }

WebAuthority CheckWebAuthority(HttpGetter& http, const WebAuthorityQuery& query, std::string& basicAuth) {
  if (query.password.empty()) return WebAuthority::kEmptyPassword;
  basicAuth = Base64Encode(query.userName + ":" + query.password);
  if (query.model.empty()) return WebAuthority::kNoModel;

  const std::string base = "http://" + query.deviceIp + ":" + query.devicePort;
  for (const char* path : kAuthorityQueryPaths) {
    // A failed request counts as a refusal of this query; the next is tried.
    HttpResponse response;
    if (http.HttpGet(base + path, basicAuth, response) && HeaderAcceptsAccount(response.header)) {
      return WebAuthority::kAccepted;
    }
  }
  return WebAuthority::kRefused;
}

}  // namespace tessaly
