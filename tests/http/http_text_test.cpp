// URL splitting, the time-out table and the exact request text.
#include "http/http_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

// Scheme and host come back upper-cased, while the path keeps its case. A missing scheme means
// HTTP and a missing port means 80, even for HTTPS. An empty port gives 0, and an overlong one
// gives 65536. The host stops at '_' or an embedded zero byte, and a second ":port" is dropped.
// The scheme is cut to 19 characters.
TEST(ParseUrl, Cases) {
  using namespace std::string_literals;
  const struct {
    std::string url;
    const char* scheme;
    const char* host;
    const char* path;
    long port;
  } cases[] = {
      {"http://192.168.1.20", "HTTP", "192.168.1.20", "", 80},
      {"http://192.168.1.20:8080/vb.htm?getserialnum=", "HTTP", "192.168.1.20", "/vb.htm?getserialnum=", 8080},
      {"http://camera.local/Path/File?Q=a", "HTTP", "CAMERA.LOCAL", "/Path/File?Q=a", 80},
      {"https://10.0.0.1/", "HTTPS", "10.0.0.1", "/", 80},
      {"192.168.1.20", "HTTP", "192.168.1.20", "", 80},
      {"192.168.1.20/a", "HTTP", "192.168.1.20", "/a", 80},
      {"http:host/x", "HTTP", "HOST", "/x", 80},
      {"http://host:", "HTTP", "HOST", "", 0},
      {"http://host:99999999999999/", "HTTP", "HOST", "/", 65536},
      {"http://h_st/x", "HTTP", "H", "_st/x", 80},
      {"http://h:80x/", "HTTP", "H", "/", 80},
      {"http://h:80_x", "HTTP", "H", "_x", 80},
      {"http://1.2.3.4:81:82/", "HTTP", "1.2.3.4", "/", 81},
      {"HtTp://Mixed-Case.Host:81/MiXeD", "HTTP", "MIXED-CASE.HOST", "/MiXeD", 81},
      {"http://a\0b/c"s, "HTTP", "A", "", 80},
      {"", "HTTP", "", "", 80},
      // The first ":" of the whole text decides the scheme, even inside the path.
      {"host/a:b", "HOST/A", "B", "", 80},
      {"abcdefghijklmnopqrstuvwxyz://h", "ABCDEFGHIJKLMNOPQRS", "H", "", 80},
  };
  for (const auto& c : cases) {
    const UrlParts parts = ParseUrl(c.url);
    EXPECT_EQ(parts.scheme, c.scheme) << c.url;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.path, c.path) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
  }
}

// The host is cut to kMaxUrlHostChars and the path to kMaxUrlPathChars, and the path keeps its
// leading '/'.
TEST(ParseUrl, LongPartsAreCut) {
  const UrlParts parts = ParseUrl("http://" + std::string(3000, 'a') + "/" + std::string(3000, 'p'));
  EXPECT_EQ(parts.host, std::string(kMaxUrlHostChars, 'A'));
  EXPECT_EQ(parts.path.size(), kMaxUrlPathChars);
  EXPECT_EQ(parts.path.substr(0, 2), "/p");
}

// Only the HTTP scheme passes, and a missing scheme counts as HTTP. An empty port (parsed as 0)
// fails, as do ports from 65536 up; 65535 passes.
TEST(IsHttpTarget, SchemeAndPort) {
  EXPECT_TRUE(IsHttpTarget(ParseUrl("http://1.2.3.4")));
  EXPECT_TRUE(IsHttpTarget(ParseUrl("http://1.2.3.4:65535/")));
  EXPECT_TRUE(IsHttpTarget(ParseUrl("1.2.3.4")));
  EXPECT_FALSE(IsHttpTarget(ParseUrl("https://1.2.3.4")));
  EXPECT_FALSE(IsHttpTarget(ParseUrl("ftp://1.2.3.4")));
  EXPECT_FALSE(IsHttpTarget(ParseUrl("http://1.2.3.4:/")));
  EXPECT_FALSE(IsHttpTarget(ParseUrl("http://1.2.3.4:65536/")));
  EXPECT_FALSE(IsHttpTarget(ParseUrl("http://1.2.3.4:70000/")));
}

// Rules are tried in order: sdformat=1 wins over timefrequency=-1. Matching is case-sensitive, so
// the upper-case query falls back to 1000 ms, as does an empty URL.
TEST(ChooseTimeoutMs, FirstMatchingRule) {
  const struct {
    const char* url;
    int ms;
  } cases[] = {
      {"http://1.2.3.4/vb.htm?sdformat=1", 60000},
      {"http://1.2.3.4/vb.htm?sdformat=1&timefrequency=-1", 60000},
      {"http://1.2.3.4/vb.htm?timefrequency=-1", 20000},
      {"http://1.2.3.4/vb.htm?sdformat=0", 20000},
      {"http://1.2.3.4/vb.htm?sdinfo", 20000},
      {"http://1.2.3.4/VB.HTM?SDFORMAT=1", 1000},
      {"http://1.2.3.4/vb.htm?paratest=authority", 1000},
      {"", 1000},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseTimeoutMs(c.url), c.ms) << c.url;
}

// The fixed header lines always come in this order, with Host last, and a URL without a path asks
// for "/".
TEST(BuildRequestText, GetWithoutPortOrPath) {
  const auto text = BuildRequestText(ParseUrl("http://192.168.1.20"), "", std::nullopt, "YWRtaW46MTIzNDU=");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "GET / HTTP/1.1\r\n"
            "Accept: */*\r\n"
            "Accept-Language: en-us\r\n"
            "Accept-Encoding: gzip, default\r\n"
            "User-Agent: http client\r\n"
            "Authorization: Basic YWRtaW46MTIzNDU=\r\n"
            "Host: 192.168.1.20\r\n"
            "\r\n");
}

// The Host line carries the upper-cased host without ":8080", while the request line keeps the
// path's case and its query.
TEST(BuildRequestText, HostLineLeavesOutThePortAndPathKeepsItsCase) {
  const auto text = BuildRequestText(ParseUrl("http://cam.lan:8080/vb.htm?setuser=Admin&upgradeprocess"), "",
                                     std::nullopt, "");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "GET /vb.htm?setuser=Admin&upgradeprocess HTTP/1.1\r\n"
            "Accept: */*\r\n"
            "Accept-Language: en-us\r\n"
            "Accept-Encoding: gzip, default\r\n"
            "User-Agent: http client\r\n"
            "Authorization: Basic \r\n"
            "Host: CAM.LAN\r\n"
            "\r\n");
}

// A body makes the request a POST. Content-Length comes before Host, and the extra header text
// follows Host, before the empty line and the body.
TEST(BuildRequestText, PostWithExtraHeadersAndBody) {
  const std::string body = "<s:Envelope/>";
  const auto text = BuildRequestText(ParseUrl("http://10.0.0.9/onvif/device_service"),
                                     "Content-Type: application/soap+xml\r\n", std::string_view(body), "QQ==");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "POST /onvif/device_service HTTP/1.1\r\n"
            "Accept: */*\r\n"
            "Accept-Language: en-us\r\n"
            "Accept-Encoding: gzip, default\r\n"
            "User-Agent: http client\r\n"
            "Authorization: Basic QQ==\r\n"
            "Content-Length: 13\r\n"
            "Host: 10.0.0.9\r\n"
            "Content-Type: application/soap+xml\r\n"
            "\r\n"
            "<s:Envelope/>");
}

// A present but empty body still selects POST, yet no Content-Length line is written; the head
// still ends with its empty line.
TEST(BuildRequestText, EmptyPostBodyHasNoContentLength) {
  const auto text = BuildRequestText(ParseUrl("http://h/x"), "", std::string_view(), "");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->substr(0, 5), "POST ");
  EXPECT_EQ(text->find("Content-Length"), std::string::npos);
  EXPECT_EQ(text->substr(text->size() - 4), "\r\n\r\n");
}

// The length comes from the view's size, so the zero byte counts toward the 3 and the body is
// copied whole.
TEST(BuildRequestText, BodyIsSentWholeEvenWithZeroBytes) {
  const std::string body("a\0b", 3);
  const auto text = BuildRequestText(ParseUrl("http://h/x"), "", std::string_view(body), "");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Content-Length: 3\r\n"), std::string::npos);
  EXPECT_EQ(text->substr(text->size() - 3), body);
}

TEST(BuildRequestText, OverLongRequestsAreRefused) {
  const std::string fixedHead =
      "GET / HTTP/1.1\r\nAccept: */*\r\nAccept-Language: en-us\r\nAccept-Encoding: gzip, default\r\n"
      "User-Agent: http client\r\nAuthorization: Basic \r\nHost: H\r\n\r\n";
  const UrlParts url = ParseUrl("http://h");
  // Extra header text that brings the head to exactly the bound, then one over.
  const std::string fill(kMaxRequestHeadBytes - fixedHead.size(), 'x');
  EXPECT_TRUE(BuildRequestText(url, fill, std::nullopt, ""));
  EXPECT_FALSE(BuildRequestText(url, fill + "x", std::nullopt, ""));
  const std::string bigBody(kMaxRequestBodyBytes + 1, 'b');
  EXPECT_FALSE(BuildRequestText(url, "", std::string_view(bigBody), ""));
  const std::string maxBody(kMaxRequestBodyBytes, 'b');
  EXPECT_TRUE(BuildRequestText(url, "", std::string_view(maxBody), ""));
}

}  // namespace
}  // namespace tessaly
