// HTTP/1.1 for SOAP calls: the POST text of one call. The answer is read by
// the program's HTTP reader framed by its headers (http/http_response.h),
// which knows when it is complete (Content-Length, chunked, or the peer's
// close), so a device that keeps the connection open costs no time-out.
#pragma once

#include <string>

namespace tessaly::onvif {

struct SoapPost {
  std::string host;           // dotted address or name, without port
  int port = 80;
  std::string path;           // "/onvif/device_service"
  std::string action;         // SOAP 1.2 action URI
  std::string authorization;  // full value of an Authorization header, or empty
  std::string body;           // the envelope
};

// "POST path HTTP/1.1", Host (with the port unless 80), Content-Type
// application/soap+xml with charset and action, Content-Length, "Connection:
// close", the Authorization header when given, the empty line, the body.
std::string BuildSoapPost(const SoapPost& post);

}  // namespace tessaly::onvif
