// The SOAP POST text.
#include "devlibs/onvif/core/soap_http.h"

namespace tessaly::onvif {

std::string BuildSoapPost(const SoapPost& post) {
  std::string text = "POST " + (post.path.empty() ? std::string("/") : post.path) + " HTTP/1.1\r\n";
  text += "Host: " + post.host;
  // Port 80 is the HTTP default, so only another port is appended: host "cam" with port 8080 gives
  // "Host: cam:8080".
  if (post.port != 80) text += ":" + std::to_string(post.port);
  text += "\r\n";
  text += "Content-Type: application/soap+xml; charset=utf-8; action=\"" + post.action + "\"\r\n";
  // Content-Length counts the bytes of the body as stored, so a UTF-8 body is measured in bytes,
  // not characters.
  text += "Content-Length: " + std::to_string(post.body.size()) + "\r\n";
  text += "Connection: close\r\n";
  if (!post.authorization.empty()) text += "Authorization: " + post.authorization + "\r\n";
  text += "\r\n";
  // The body follows the empty line with no trailing line end, so its size must match
  // Content-Length exactly.
  text += post.body;
  return text;
}

}  // namespace tessaly::onvif
