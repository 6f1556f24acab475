// The SOAP POST text and the answer reader's framing: Content-Length,
// chunked, until close, bytes arriving one at a time, and its bounds.
#include <gtest/gtest.h>

#include <string>

#include "devlibs/onvif/core/soap_http.h"

namespace tessaly::onvif {
namespace {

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
  post.port = 80;
  post.authorization = "Digest x";
  const std::string text = BuildSoapPost(post);
  EXPECT_NE(text.find("Host: 10.0.0.7\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nAuthorization: Digest x\r\n\r\n"), std::string::npos);
}

struct FramingCase {
  const char* name;
  std::string bytes;
  bool endAfter;  // the peer closes after the bytes
  bool complete;
  const char* body;
};

TEST(HttpAnswerReader, Framing) {
  const FramingCase cases[] = {
      {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", false, true, "hello"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nhel\r\n2\r\nlo\r\n0\r\nT: 1\r\n\r\n",
       false, true, "hello"},
      {"until close", "HTTP/1.0 500 Internal\nContent-Type: text/xml\n\nhello", true, true, "hello"},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", true, false, "hello"},
      {"interim 100", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, true, "ok"},
      {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, true, ""},
      {"not HTTP", "SSH-2.0\r\n\r\n", true, false, ""},
      {"unknown coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nxx", true, false, ""},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", true, false, ""},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", true, false, ""},
      // 2^32 + 1: a 32-bit size would wrap to 1 and take "x" as the body.
      {"length past 32 bits", "HTTP/1.1 200 OK\r\nContent-Length: 4294967297\r\n\r\nx", true, false, ""},
      {"length with leading zeros", "HTTP/1.1 200 OK\r\nContent-Length: 000000000005\r\n\r\nhello", false, true,
       "hello"},
      {"body over bound", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kMaxHttpBodyBytes + 1) + "\r\n\r\n",
       true, false, ""},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool byteByByte : {false, true}) {
      HttpAnswerReader reader;
      if (byteByByte) {
        for (char ch : c.bytes) reader.Feed(std::string_view(&ch, 1));
      } else {
        reader.Feed(c.bytes);
      }
      if (c.endAfter) reader.End();
      EXPECT_EQ(reader.Complete(), c.complete);
      if (c.complete) {
        EXPECT_EQ(reader.body(), c.body);
      }
    }
  }
}

// A chunk size is judged against the room the body has left as soon as its
// line ends; on the 32-bit build the sum of the two must not wrap first.
TEST(HttpAnswerReader, ChunkBeyondTheBodyBoundFailsAtItsSizeLine) {
  for (const char* size : {"FFFFFFFE", "FFFFFFFF", "100000001", "FFFFFFFFFFFFFFFFFFFFFFFF"}) {
    SCOPED_TRACE(size);
    HttpAnswerReader reader;
    reader.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n");
    ASSERT_FALSE(reader.Failed());
    reader.Feed(std::string(size) + "\r\n");
    EXPECT_TRUE(reader.Failed());
  }
}

TEST(HttpAnswerReader, HeadersByNameAndStatus) {
  HttpAnswerReader reader;
  reader.Feed("HTTP/1.1 401 Unauthorized\r\nwww-authenticate: Basic realm=\"a\"\r\nWWW-Authenticate:  Digest "
              "nonce=\"n\" \r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(reader.Complete());
  EXPECT_EQ(reader.status(), 401);
  EXPECT_EQ(reader.Headers("WWW-Authenticate"), (std::vector<std::string>{"Basic realm=\"a\"", "Digest nonce=\"n\""}));
}

TEST(HttpAnswerReader, EndlessHeaderIsRefused) {
  HttpAnswerReader reader;
  reader.Feed("HTTP/1.1 200 OK\r\n");
  std::string line = "X: ";
  line.append(kMaxHttpHeaderBytes, 'a');
  reader.Feed(line);
  EXPECT_TRUE(reader.Failed());

  HttpAnswerReader trailers;
  trailers.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n");
  for (std::size_t sent = 0; sent <= kMaxHttpAnswerBytes && !trailers.Failed(); sent += 8) trailers.Feed("T: 1234\r\n");
  EXPECT_TRUE(trailers.Failed()) << "endless trailers";

  HttpAnswerReader many;
  many.Feed("HTTP/1.1 200 OK\r\n");
  for (std::size_t i = 0; i <= kMaxHttpHeaderLines && !many.Failed(); ++i) many.Feed("X: y\r\n");
  EXPECT_TRUE(many.Failed());
}

}  // namespace
}  // namespace tessaly::onvif
