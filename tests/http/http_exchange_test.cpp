// The exchange over a fake connection: what is opened, sent and kept, and
// when it fails.
#include "http/http_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "http/http_text.h"

namespace tessaly {
namespace {

// A connection that records what the exchange does and plays back a script.
class FakeConnection : public HttpConnection {
 public:
  // Counts each call and keeps its arguments, so a test can check the host, port and time-out the
  // exchange chose; the result is openSucceeds, which lets a test refuse the connection.
  bool Open(const std::string& host, int port, int ioTimeoutMs) override {
    ++opens;
    openedHost = host;
    openedPort = port;
    openedTimeoutMs = ioTimeoutMs;
    return openSucceeds;
  }
  // Appends the bytes to `sent` even when it then reports failure, so a test sees what was
  // attempted; sendSucceeds alone decides the result.
  bool Send(const char* data, std::size_t size) override {
    sent.append(data, size);
    ++sends;
    return sendSucceeds;
  }
  // Without endless mode, each call plays one script piece, cut to the buffer size; `next`
  // advances even when a piece is cut, so any remainder is lost and pieces must fit the exchange's
  // buffer. Once the script is played, it returns 0.
  std::size_t Receive(char* buffer, std::size_t size) override {
    ++receives;
    // endlessAfterScript waits until `next` has passed the script, so a header can be played first
    // and then a body that never ends.
    if (endless || (endlessAfterScript && next >= script.size())) {
      std::memset(buffer, 'z', size);
      return size;
    }
    // A zero-byte receive is how this fake reports that the peer closed.
    if (next >= script.size()) return 0;
    const std::string& piece = script[next++];
    const std::size_t n = std::min(size, piece.size());
    std::memcpy(buffer, piece.data(), n);
    return n;
  }
  void Close() override { ++closes; }

  bool openSucceeds = true;
  bool sendSucceeds = true;
  bool endless = false;             // answers every receive with a full buffer
  bool endlessAfterScript = false;  // the same once the script is played
  std::vector<std::string> script;
  // Index of the next script piece to play.
  std::size_t next = 0;

  // The tests compare these counters after each call; `closes` shows that the exchange also closes
  // after a failed open or send.
  int opens = 0, sends = 0, receives = 0, closes = 0;
  std::string openedHost;
  int openedPort = 0;
  int openedTimeoutMs = 0;
  std::string sent;
};

// The header's empty line is split across two pieces, so the exchange must join receives before it
// finds the end. The header keeps its empty line, and the body joins the last two pieces. No
// time-out rule matches this query, so the default of 1000 ms is chosen.
TEST(SendHttpRequest, GetsAndCollectsUntilThePeerCloses) {
  FakeConnection c;
  c.script = {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", "\r\nserial=", "1234"};
  HttpResponse response;
  EXPECT_EQ(SendHttpRequest(c, "http://192.168.1.20:8080/vb.htm?getserialnum=", "", std::nullopt, "QQ==", response),
            HttpResult::kOk);
  EXPECT_EQ(c.openedHost, "192.168.1.20");
  EXPECT_EQ(c.openedPort, 8080);
  EXPECT_EQ(c.openedTimeoutMs, 1000);
  EXPECT_EQ(c.sends, 1);
  // The first 39 characters cover the request line and the start of the next header, so the path
  // and query are sent exactly as given.
  EXPECT_EQ(c.sent.substr(0, 39), "GET /vb.htm?getserialnum= HTTP/1.1\r\nAcc");
  EXPECT_EQ(response.request, c.sent);
  EXPECT_EQ(response.header, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n");
  EXPECT_EQ(response.body, "serial=1234");
  EXPECT_EQ(c.closes, 1);
}

// sdformat=1 selects the 60000 ms time-out, and a URL without a port opens port 80.
TEST(SendHttpRequest, HeaderThenCloseGivesAnEmptyBody) {
  FakeConnection c;
  c.script = {"HTTP/1.1 401 Unauthorized\r\n\r\n"};
  HttpResponse response;
  EXPECT_EQ(SendHttpRequest(c, "http://h/vb.htm?sdformat=1", "", std::nullopt, "", response), HttpResult::kOk);
  EXPECT_EQ(c.openedTimeoutMs, 60000);
  EXPECT_EQ(c.openedPort, 80);
  EXPECT_TRUE(response.body.empty());
}

// 'z' bytes never form a line end, so the header grows until kMaxHttpHeaderBytes. At that point
// the exchange stops with kOk and an empty body instead of reading forever.
TEST(SendHttpRequest, EndlessAnswerIsCutAtTheBound) {
  FakeConnection c;
  c.endless = true;
  HttpResponse response;
  EXPECT_EQ(SendHttpRequest(c, "http://h/", "", std::nullopt, "", response), HttpResult::kOk);
  EXPECT_EQ(response.header.size(), kMaxHttpHeaderBytes);  // "z" bytes never end a header
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(c.closes, 1);
}

// The header ends normally, and the endless body that follows is cut at exactly kMaxHttpBodyBytes.
TEST(SendHttpRequest, EndlessBodyIsCutAtTheBound) {
  FakeConnection c;
  c.script = {"HTTP/1.1 200 OK\r\n\r\n"};
  c.endlessAfterScript = true;
  HttpResponse response;
  EXPECT_EQ(SendHttpRequest(c, "http://h/", "", std::nullopt, "", response), HttpResult::kOk);
  EXPECT_EQ(response.header, "HTTP/1.1 200 OK\r\n\r\n");
  EXPECT_EQ(response.body.size(), kMaxHttpBodyBytes);
}

// Scheme and port are rejected before Open, so those cases show 0 opens and 0 closes. A refused
// open or a failed send still calls Close once. No case reaches Receive, and the response keeps
// its earlier fields.
TEST(SendHttpRequest, FailuresLeaveTheResponseUntouched) {
  const HttpResponse untouched{"r", "h", "b"};
  struct Case {
    const char* name;
    const char* url;
    bool openSucceeds;
    bool sendSucceeds;
    int opens;
    int closes;
  } cases[] = {
      {"secure scheme", "https://1.2.3.4/", true, true, 0, 0},
      {"other scheme", "ftp://1.2.3.4/", true, true, 0, 0},
      {"port out of range", "http://1.2.3.4:70000/", true, true, 0, 0},
      {"refused connection", "http://1.2.3.4/", false, true, 1, 1},
      {"send error", "http://1.2.3.4/", true, false, 1, 1},
  };
  for (const Case& k : cases) {
    FakeConnection c;
    c.openSucceeds = k.openSucceeds;
    c.sendSucceeds = k.sendSucceeds;
    c.script = {"HTTP/1.1 200 OK\r\n\r\n"};
    HttpResponse response = untouched;
    EXPECT_EQ(SendHttpRequest(c, k.url, "", std::nullopt, "", response), HttpResult::kFailed) << k.name;
    EXPECT_EQ(c.opens, k.opens) << k.name;
    EXPECT_EQ(c.closes, k.closes) << k.name;
    EXPECT_EQ(c.receives, 0) << k.name;
    EXPECT_EQ(response.request, "r") << k.name;
    EXPECT_EQ(response.header, "h") << k.name;
    EXPECT_EQ(response.body, "b") << k.name;
  }
}

// Credentials kMaxRequestHeadBytes long are enough on their own to push the request head past its
// bound, so the request fails before any Open.
TEST(SendHttpRequest, OverLongRequestOpensNothing) {
  FakeConnection c;
  HttpResponse response;
  const std::string credentials(kMaxRequestHeadBytes, 'c');
  EXPECT_EQ(SendHttpRequest(c, "http://h/", "", std::nullopt, credentials, response), HttpResult::kFailed);
  EXPECT_EQ(c.opens, 0);
}

// The head and the body go out in a single Send. The 11 in Content-Length counts "<Envelope/>",
// and the extra header text comes right after Host.
TEST(SendHttpRequest, PostSendsHeadersAndBodyInOneSend) {
  FakeConnection c;
  c.script = {"HTTP/1.1 200 OK\r\n\r\n<ok/>"};
  HttpResponse response;
  const std::string body = "<Envelope/>";
  EXPECT_EQ(SendHttpRequest(c, "http://10.0.0.9/onvif/device_service", "Content-Type: application/soap+xml\r\n",
                            std::string_view(body), "", response),
            HttpResult::kOk);
  EXPECT_EQ(c.sends, 1);
  EXPECT_EQ(c.sent.substr(0, 5), "POST ");
  EXPECT_NE(c.sent.find("Content-Length: 11\r\nHost: 10.0.0.9\r\nContent-Type: application/soap+xml\r\n\r\n<Envelope/>"),
            std::string::npos);
  EXPECT_EQ(response.body, "<ok/>");
}

// The getter reuses one connection object and opens and closes it for each HttpGet. A failed open
// returns false and leaves the response as it was, giving 2 opens and 2 closes in total.
TEST(ConnectionHttpGetter, OneGetPerCallOnTheSameConnection) {
  FakeConnection c;
  c.script = {"HTTP/1.1 200 OK\r\n\r\nA"};
  ConnectionHttpGetter http(c);
  HttpResponse first;
  EXPECT_TRUE(http.HttpGet("http://192.168.1.20:80/vb.htm?paratest=authority", "YWRtaW46MTIzNDU=", first));
  EXPECT_EQ(first.header, "HTTP/1.1 200 OK\r\n\r\n");
  EXPECT_EQ(first.body, "A");
  EXPECT_EQ(first.request.substr(0, 36), "GET /vb.htm?paratest=authority HTTP/");
  EXPECT_NE(first.request.find("\r\nAuthorization: Basic YWRtaW46MTIzNDU=\r\n"), std::string::npos);

  c.openSucceeds = false;
  HttpResponse second{"r", "h", "b"};
  EXPECT_FALSE(http.HttpGet("http://192.168.1.20:80/vb.htm?getserialnum=", "", second));
  EXPECT_EQ(second.header, "h");
  EXPECT_EQ(c.opens, 2);
  EXPECT_EQ(c.closes, 2);
}

}  // namespace
}  // namespace tessaly
