// The device web servers without sockets: the request parser and its
// bounds, response text, and what a device answers to each authority query,
// page and misbehaviour.
#include <gtest/gtest.h>

#include <string>

#include "core/base64.h"
#include "sim/http_message.h"
#include "sim/web_interface.h"

namespace tessaly::sim {
namespace {

// The first request has no body, so consumed ends at the blank line and the trailing NEXT is left
// for the next request.
TEST(SimHttpParser, CompleteRequests) {
  HttpRequest r;
  std::size_t consumed = 0;
  int status = 0;
  std::string text =
      "GET /vb.htm?paratest=authority HTTP/1.1\r\nAccept: */*\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\n"
      "Host: 192.168.1.64\r\n\r\nNEXT";
  ASSERT_EQ(ParseHttpRequest(text, r, consumed, status), HttpParse::Complete);
  EXPECT_EQ(consumed, text.size() - 4);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/vb.htm?paratest=authority");
  EXPECT_EQ(r.Path(), "/vb.htm");
  EXPECT_EQ(r.Query(), "paratest=authority");
  // Header lookup ignores case.
  ASSERT_NE(r.Header("authorization"), nullptr);
  EXPECT_EQ(*r.Header("AUTHORIZATION"), "Basic YWRtaW46YWRtaW4=");
  // Without a Connection header, this request does not ask for keep-alive.
  EXPECT_FALSE(r.WantsKeepAlive());

  // Bare line feeds, a body by Content-Length, keep-alive asked for.
  std::string post = "\r\nPOST /onvif/device_service HTTP/1.1\nContent-Length: 5\nConnection: Keep-Alive\n\nhello";
  ASSERT_EQ(ParseHttpRequest(post, r, consumed, status), HttpParse::Complete);
  // The leading empty line is skipped and counted, and exactly Content-Length bytes are taken as
  // the body.
  EXPECT_EQ(consumed, post.size());
  EXPECT_EQ(r.body, "hello");
  EXPECT_TRUE(r.WantsKeepAlive());
}

// Each input stops short: no line end, no blank line after the headers, or five of ten body bytes.
TEST(SimHttpParser, IncompleteRequestsWaitForMore) {
  const char* parts[] = {"", "GET / HTTP/1.1", "GET / HTTP/1.1\r\nHost: x\r\n",
                         "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345"};
  for (const char* p : parts) {
    HttpRequest r;
    std::size_t consumed = 0;
    int status = 0;
    EXPECT_EQ(ParseHttpRequest(p, r, consumed, status), HttpParse::NeedMore) << p;
  }
}

// Malformed lines get 400, and so does a non-HTTP protocol, while HTTP/2.0 gets 505. Chunked
// bodies get 501, and a declared body past kMaxHttpBodyBytes gets 413. Headers past their byte or
// line bounds get 431, even before the blank line arrives.
TEST(SimHttpParser, BadRequestsGetTheirStatus) {
  struct Case {
    std::string text;
    int status;
  } cases[] = {
      {"GET /\r\n\r\n", 400},
      {"GET  / HTTP/1.1\r\n\r\n", 400},
      {"G(T / HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"GET / FTP/1.0\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\n folded\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
      {"POST / HTTP/1.1\r\nContent-Length: " + std::to_string(kMaxHttpBodyBytes + 1) + "\r\n\r\n", 413},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxHttpHeaderBytes, 'a') + "\r\n\r\n", 431},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxHttpHeaderBytes, 'a'), 431},
      {"GET / HTTP/1.1\r\n" + [] {
         std::string many;
         // Counting 0 through kMaxHttpHeaderLines inclusive gives one header line more than the
         // bound.
         for (std::size_t i = 0; i <= kMaxHttpHeaderLines; ++i) many += "X" + std::to_string(i) + ": 1\r\n";
         return many;
       }() + "\r\n",
       431},
  };
  for (const Case& c : cases) {
    HttpRequest r;
    std::size_t consumed = 0;
    int status = 0;
    EXPECT_EQ(ParseHttpRequest(c.text, r, consumed, status), HttpParse::Bad) << c.text.substr(0, 60);
    EXPECT_EQ(status, c.status) << c.text.substr(0, 60);
  }
}

// The reply text has a fixed order. The status line with its reason phrase comes first, then
// Server, a default Content-Type, Content-Length from the body, and Connection: close when
// keep-alive is false. The added headers and the body follow.
TEST(SimHttpResponse, TextHasLengthAndConnection) {
  HttpResponse response;
  response.status = 401;
  response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"x\"");
  response.body = "no";
  EXPECT_EQ(HttpResponseText(response, false),
            "HTTP/1.1 401 Unauthorized\r\nServer: tessaly-sim\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n"
            "Connection: close\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\nno");
}

// The Authorization header is added only when the user or the password is non-empty, so an empty
// account sends none.
HttpRequest Get(const std::string& target, const std::string& user, const std::string& password) {
  HttpRequest r;
  r.method = "GET";
  r.target = target;
  r.version = "HTTP/1.1";
  if (!user.empty() || !password.empty())
    r.headers.emplace_back("Authorization", "Basic " + Base64Encode(user + ":" + password));
  return r;
}

// Returns the text up to the first CRLF, or the whole text when there is none.
std::string StatusLine(const HttpReply& reply) { return reply.bytes.substr(0, reply.bytes.find("\r\n")); }

Device WebDevice() {
  Device d;
  d.name = "Cam";
  d.userName = "admin";
  d.password = "12345";
  // The serial number is built from this MAC: SN followed by its six bytes in upper-case hex, as
  // the check below shows.
  d.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  return d;
}

// Each authority query answers 200 only for the exact account. The user name is case-sensitive,
// and a request without credentials gets 401. Every one of these replies is sent without delay, is
// not held open and does not keep the connection alive.
TEST(SimWebAuthority, EachQueryAcceptsOnlyTheAccount) {
  struct Account {
    const char* user;
    const char* password;
    const char* status;
  } accounts[] = {
      {"admin", "12345", "HTTP/1.1 200 OK"},
      {"admin", "1234", "HTTP/1.1 401 Unauthorized"},
      {"Admin", "12345", "HTTP/1.1 401 Unauthorized"},
      {"", "", "HTTP/1.1 401 Unauthorized"},
  };
  Device d = WebDevice();
  for (const char* path : {"/vb.htm?paratest=authority", "/vb.htm?getserialnum=", "/vb.htm?getlongsesn="}) {
    for (const Account& a : accounts) {
      HttpReply reply = AnswerWeb(d, Get(path, a.user, a.password), nullptr);
      EXPECT_EQ(StatusLine(reply), a.status) << path << " " << a.user << ":" << a.password;
      EXPECT_EQ(reply.delayMs, 0u);
      EXPECT_FALSE(reply.holdOpen);
      EXPECT_FALSE(reply.keepAlive);
    }
  }
  HttpReply serial = AnswerWeb(d, Get("/vb.htm?getserialnum=", "admin", "12345"), nullptr);
  EXPECT_NE(serial.bytes.find("\r\n\r\nOK getserialnum=SN001A2B3C4D5E"), std::string::npos) << serial.bytes;
  HttpReply refused = AnswerWeb(d, Get("/vb.htm?paratest=authority", "admin", "x"), nullptr);
  // The Basic realm is the device's name.
  EXPECT_NE(refused.bytes.find("WWW-Authenticate: Basic realm=\"Cam\""), std::string::npos);
}

TEST(SimWebAuthority, QueriesTheModelDoesNotKnowAnswer404) {
  Device d = WebDevice();
  // web.queries is a bit set of the queries this model knows. With only LongSesn set, the other
  // two get 404 even with the right account.
  d.web.queries = static_cast<std::uint32_t>(WebQuery::LongSesn);
  EXPECT_EQ(StatusLine(AnswerWeb(d, Get("/vb.htm?paratest=authority", "admin", "12345"), nullptr)),
            "HTTP/1.1 404 Not Found");
  EXPECT_EQ(StatusLine(AnswerWeb(d, Get("/vb.htm?getserialnum=", "admin", "12345"), nullptr)), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(StatusLine(AnswerWeb(d, Get("/vb.htm?getlongsesn=", "admin", "12345"), nullptr)), "HTTP/1.1 200 OK");
  // Near misses of the query texts are no queries.
  for (const char* target : {"/vb.htm?paratest=authority&x", "/vb.htm?getserialnum", "/vb.htm", "/VB.HTM?getlongsesn="})
    EXPECT_EQ(StatusLine(AnswerWeb(d, Get(target, "admin", "12345"), nullptr)), "HTTP/1.1 404 Not Found") << target;
}

// The home page needs no credentials and shows the device name as its heading.
TEST(SimWebPages, HomePageAndOnvifRouting) {
  Device d = WebDevice();
  HttpReply home = AnswerWeb(d, Get("/", "", ""), nullptr);
  EXPECT_EQ(StatusLine(home), "HTTP/1.1 200 OK");
  EXPECT_NE(home.bytes.find("<h1>Cam</h1>"), std::string::npos);

  bool routed = false;
  auto onvif = [&](const HttpRequest&) {
    routed = true;
    return HttpReply{};
  };
  AnswerWeb(d, Get("/onvif/device_service", "", ""), onvif);
  EXPECT_FALSE(routed) << "a device without ONVIF has no device service";
  // Enabling ONVIF makes the device-service path go to the callback instead.
  d.onvif.enabled = true;
  AnswerWeb(d, Get("/onvif/device_service", "", ""), onvif);
  EXPECT_TRUE(routed);
}

// Each misbehaviour changes one aspect of the same successful authority reply.
TEST(SimWebMisbehaviour, EachShapesTheAnswer) {
  Device d = WebDevice();
  auto with = [&](WebMisbehaviour m) {
    Device x = d;
    x.web.misbehaviours = static_cast<std::uint32_t>(m);
    x.web.delayMs = 1500;
    return AnswerWeb(x, Get("/vb.htm?paratest=authority", "admin", "12345"), nullptr);
  };
  HttpReply late = with(WebMisbehaviour::Late);
  // Late only sets the delay from web.delayMs; the reply itself stays a 200.
  EXPECT_EQ(late.delayMs, 1500u);
  EXPECT_EQ(StatusLine(late), "HTTP/1.1 200 OK");

  HttpReply open = with(WebMisbehaviour::NeverClose);
  EXPECT_TRUE(open.holdOpen);
  EXPECT_EQ(StatusLine(open), "HTTP/1.1 200 OK");

  HttpReply huge = with(WebMisbehaviour::HugeHeader);
  EXPECT_GE(huge.bytes.size(), kHugeHeaderBytes);
  // The header block ends seven bytes before the end, so after the blank line's four bytes comes a
  // three-byte body.
  EXPECT_EQ(huge.bytes.find("\r\n\r\n"), huge.bytes.size() - 7);
  EXPECT_FALSE(huge.stream);

  HttpReply header = with(WebMisbehaviour::EndlessHeader);
  ASSERT_TRUE(header.stream);
  // The stream callback keeps yielding header bytes that never contain a blank line, even when
  // joined with the first bytes.
  std::string more = header.stream() + header.stream();
  EXPECT_EQ(more.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ((header.bytes + more).find("\r\n\r\n"), std::string::npos);

  HttpReply body = with(WebMisbehaviour::EndlessBody);
  ASSERT_TRUE(body.stream);
  EXPECT_NE(body.bytes.find("\r\n\r\n"), std::string::npos);
  // The endless body ends its headers but declares no Content-Length, and each stream call yields
  // more body bytes.
  EXPECT_EQ(body.bytes.find("Content-Length"), std::string::npos);
  EXPECT_FALSE(body.stream().empty());
}

}  // namespace
}  // namespace tessaly::sim
