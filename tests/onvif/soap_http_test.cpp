// The SOAP POST text.
#include <gtest/gtest.h>

#include <string>

#include "devlibs/onvif/core/soap_http.h"

namespace tessaly::onvif {
namespace {

// Compares the whole request text byte for byte, so any change to header order, spacing or line
// endings fails here; Content-Length 4 is the byte count of the body "<x/>".
TEST(SoapPost, ExactText) {
  SoapPost post;
  post.host = "10.0.0.7";
  post.port = 8080;
  post.path = "/onvif/device_service";
  post.action = "http://www.onvif.org/ver10/device/wsdl/GetDNS";
  post.body = "<x/>";
  EXPECT_EQ(BuildSoapPost(post),
            "POST /onvif/device_service HTTP/1.1\r\n"
            "Host: 10.0.0.7:8080\r\n"
            "Content-Type: application/soap+xml; charset=utf-8; action=\"http://www.onvif.org/ver10/device/wsdl/GetDNS\"\r\n"
            "Content-Length: 4\r\n"
            "Connection: close\r\n"
            "\r\n"
            "<x/>");
  // With port 80 the Host header carries no port, and a set authorization value becomes the last
  // header line, directly before the blank line that ends the headers.
  post.port = 80;
  post.authorization = "Digest x";
  const std::string text = BuildSoapPost(post);
  EXPECT_NE(text.find("Host: 10.0.0.7\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nAuthorization: Digest x\r\n\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tessaly::onvif
