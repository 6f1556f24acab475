// CTcpClient and CHttpRequest against loopback servers started by the test:
// the exact request bytes, responses that end by close, by time-out or by
// the input bound, a peer that drips bytes, a refused peer, other schemes,
// and the owner's deadline and cancel the ONVIF library relies on.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "http/http_request_win.h"
#include "http/http_response.h"
#include "http/tcp_client_win.h"
#include "loopback_server_win.h"

namespace {

using Clock = std::chrono::steady_clock;
using loopback::TcpServer;

// Builds an http URL from the given host text and the started server's own port, so each test
// reaches the loopback server it started. An empty path is allowed, as in the second request case.
std::string Url(const TcpServer& server, const std::string& host, const std::string& path) {
  return "http://" + host + ":" + std::to_string(server.port()) + path;
}

// Wall time since start in fractional seconds, read from the steady clock so a change of the
// system clock cannot skew the timing bounds below.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A port on 127.0.0.1 with nothing listening.
std::uint16_t ClosedPort() {
  // Binding to port 0 lets the system pick a free loopback port. getsockname reads that port back,
  // and closing the socket leaves it with no listener, so a connect to it is refused.
  SOCKET sock = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  ::bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  int length = sizeof local;
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length);
  ::closesocket(sock);
  // sin_port is in network byte order; ntohs turns it into the host-order number that the URLs and
  // htons calls below expect.
  return ::ntohs(local.sin_port);
}

// Reads a millisecond time-out option such as SO_RCVTIMEO back from the socket. The value starts
// at 0, so a failed read gives 0.
DWORD SocketTimeout(SOCKET sock, int option) {
  DWORD value = 0;
  int length = sizeof value;
  ::getsockopt(sock, SOL_SOCKET, option, reinterpret_cast<char*>(&value), &length);
  return value;
}

// Every server below that answers fully sends this. Its header ends at the blank line, so the body
// the client should keep is exactly "serial=42".
const std::string kOkAnswer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nserial=42";

TEST(CHttpRequest, SendsTheExactRequestTextAndKeepsTheAnswer) {
  TcpServer server([](SOCKET client, const std::string&) { loopback::SendAll(client, kOkAnswer); });
  // The four fixed lines that every request carries, in this order, between the request line and
  // the Authorization line.
  const std::string fixed =
      "Accept: */*\r\nAccept-Language: en-us\r\nAccept-Encoding: gzip, default\r\nUser-Agent: http client\r\n";
  // Each case pairs a URL and a credential text with the exact bytes expected on the wire. The
  // first keeps the query as given and writes the host in upper case in the Host line. The second
  // sends an empty path as "/", and an empty credential still yields an Authorization line.
  const struct {
    std::string url;
    std::string credentials;
    std::string expected;
  } cases[] = {
      {Url(server, "localhost", "/vb.htm?getSerialNum=Mixed"), "YWRtaW46c2VjcmV0",
       "GET /vb.htm?getSerialNum=Mixed HTTP/1.1\r\n" + fixed +
           "Authorization: Basic YWRtaW46c2VjcmV0\r\nHost: LOCALHOST\r\n\r\n"},
      {Url(server, "127.0.0.1", ""), "",
       "GET / HTTP/1.1\r\n" + fixed + "Authorization: Basic \r\nHost: 127.0.0.1\r\n\r\n"},
  };
  for (const auto& c : cases) {
    CHttpRequest request;
    HttpResponse response;
    // SendRequest returns 0 on success. A null extra-header text, a null body and a length of 0
    // make a GET.
    ASSERT_EQ(request.SendRequest(c.url, nullptr, nullptr, 0, response, c.credentials), 0) << c.url;
    // response.request holds the text the client built; the server's own record is compared with
    // it after the loop.
    EXPECT_EQ(response.request, c.expected);
    EXPECT_EQ(response.header, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n");
    EXPECT_EQ(response.body, "serial=42");
  }
  // The server keeps one entry per request in arrival order, so the two cases give two entries
  // that must match what the client reported it sent.
  const std::vector<std::string> received = server.Requests();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], cases[0].expected);
  EXPECT_EQ(received[1], cases[1].expected);
}

TEST(CHttpRequest, PostsTheBodyWithoutWritingIntoTheCallersBuffer) {
  std::string bodySeen;
  // The handler reads exactly the five posted bytes. It loops because recv may return fewer, and a
  // close or error stops it early with whatever arrived.
  TcpServer server([&bodySeen](SOCKET client, const std::string&) {
    char body[5] = {};
    int got = 0;
    while (got < 5) {
      const int n = ::recv(client, body + got, 5 - got, 0);
      if (n <= 0) break;
      got += n;
    }
    bodySeen.assign(body, got);
    loopback::SendAll(client, kOkAnswer);
  });
  // Six bytes, but only five are posted. The sixth, 'X', is a guard checked afterwards to show the
  // client writes nothing at or past the given length.
  char buffer[6] = {'h', 'e', 'l', 'l', 'o', 'X'};
  CHttpRequest request;
  HttpResponse response;
  // A non-null body with length 5 makes a POST. The extra header text carries its own CRLF and
  // lands after Host.
  ASSERT_EQ(request.SendRequest(Url(server, "127.0.0.1", "/p"), "X-Extra: 1\r\n", buffer, 5, response, "Zm9v"), 0);
  EXPECT_NE(response.request.find("POST /p HTTP/1.1\r\n"), std::string::npos);
  // Content-Length and Host come before the caller's extra header, and the body follows the blank
  // line directly.
  EXPECT_NE(response.request.find("Content-Length: 5\r\nHost: 127.0.0.1\r\nX-Extra: 1\r\n\r\nhello"), std::string::npos);
  EXPECT_EQ(buffer[5], 'X');
  EXPECT_EQ(bodySeen, "hello");
}

TEST(CHttpRequest, AnswerThenCloseGivesAnEmptyBody) {
  // The server sends only a header and returns, which closes the connection. The client takes the
  // close as the end of the response and succeeds with an empty body.
  TcpServer server([](SOCKET client, const std::string&) { loopback::SendAll(client, "HTTP/1.1 401 Unauthorized\r\n\r\n"); });
  CHttpRequest request;
  HttpResponse response;
  ASSERT_EQ(request.SendRequest(Url(server, "127.0.0.1", "/"), nullptr, nullptr, 0, response, ""), 0);
  EXPECT_EQ(response.header, "HTTP/1.1 401 Unauthorized\r\n\r\n");
  EXPECT_TRUE(response.body.empty());
}

TEST(CHttpRequest, PeerThatNeverClosesStillSucceedsAfterTheReceiveTimeout) {
  TcpServer server([](SOCKET client, const std::string&) {
    loopback::SendAll(client, kOkAnswer);
    // Keeps the connection open for up to 10 s after the answer, so only the client's own receive
    // time-out can end the body.
    loopback::DrainUntilClosed(client, 10000);
  });
  CHttpRequest request;
  HttpResponse response;
  const auto start = Clock::now();
  ASSERT_EQ(request.SendRequest(Url(server, "127.0.0.1", "/vb.htm?paratest=authority"), nullptr, nullptr, 0, response,
                                ""),
            0);
  const double elapsed = SecondsSince(start);
  EXPECT_EQ(response.body, "serial=42");
  // The 1 s receive time-out of an ordinary URL ends the body, long before
  // the peer would give up (10 s); the bound leaves room for a loaded machine.
  EXPECT_GE(elapsed, 0.9);
  EXPECT_LT(elapsed, 8.0);
}

TEST(CHttpRequest, PeerDrippingBytesIsCutOffAtTheDeadline) {
  // One byte just inside every receive time-out would otherwise hold the
  // caller for as long as the peer likes.
  TcpServer server([](SOCKET client, const std::string&) {
    // Sends the header, then one byte every 600 ms for at most 40 bytes. A failed send, once the
    // client has closed, ends the handler early.
    loopback::SendAll(client, "HTTP/1.1 200 OK\r\n\r\n");
    for (int i = 0; i < 40; ++i) {
      if (!loopback::SendAll(client, "x")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
  });
  CHttpRequest request;
  HttpResponse response;
  const auto start = Clock::now();
  ASSERT_EQ(request.SendRequest(Url(server, "127.0.0.1", "/"), nullptr, nullptr, 0, response, ""), 0);
  const double elapsed = SecondsSince(start);
  // The deadline in seconds, derived from the client's own constants as whole time-outs plus slack
  // in milliseconds, so this bound follows them if they change.
  const double deadline = (kHttpDeadlineTimeouts * 1000 + kHttpDeadlineSlackMs) / 1000.0;
  // The peer drips for 24 s; the deadline ends the call after about 4 s,
  // with about as many bytes as that lets through.
  EXPECT_LT(elapsed, deadline + 6.0);
  EXPECT_FALSE(response.body.empty());
  // At 600 ms per byte, 20 bytes would take 12 s. Fewer than 20 shows the call ended long before
  // the peer's 40 bytes.
  EXPECT_LT(response.body.size(), 20u);
}

TEST(CHttpRequest, EndlessHeaderEndsAtItsBound) {
  TcpServer server([](SOCKET client, const std::string&) {
    loopback::SendAll(client, "HTTP/1.1 200 OK\r\n");
    // Each filler line is 10 + 100 + 2 = 112 bytes. No blank line ever ends the header, so only
    // the client's header bound can stop the read; the sender quits once a send fails.
    const std::string line = "X-Filler: " + std::string(100, 'y') + "\r\n";
    for (int i = 0; i < 100000; ++i) {
      if (!loopback::SendAll(client, line)) return;
    }
  });
  CHttpRequest request;
  HttpResponse response;
  ASSERT_EQ(request.SendRequest(Url(server, "127.0.0.1", "/"), nullptr, nullptr, 0, response, ""), 0);
  // The header is cut at exactly the bound, and the body stays empty because no header end was
  // seen.
  EXPECT_EQ(response.header.size(), tessaly::kMaxHttpHeaderBytes);
  EXPECT_TRUE(response.body.empty());
}

TEST(CHttpRequest, RefusedPeerFailsWithinTheConnectWait) {
  CHttpRequest request;
  HttpResponse response;
  // Pre-filled so the test can show that a failed call leaves the response as it was.
  response.header = "untouched";
  const auto start = Clock::now();
  EXPECT_EQ(request.SendRequest("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", nullptr, nullptr, 0,
                                response, ""),
            1);
  // SendRequest returns 1 on failure. The 4.5 s bound leaves half a second over the 4000 ms
  // connect wait that the host-and-port Open sets, as checked in
  // HttpConnectionGivesTheSocketTheChosenTimeouts.
  EXPECT_LT(SecondsSince(start), 4.5);
  EXPECT_EQ(response.header, "untouched");
}

TEST(CHttpRequest, OtherSchemesFailWithoutConnecting) {
  TcpServer server([](SOCKET client, const std::string&) { loopback::SendAll(client, kOkAnswer); });
  const std::string port = std::to_string(server.port());
  // Only the scheme "http" is accepted. https, ftp and the longer prefix httpx all return 1 with
  // an empty response.request.
  for (const std::string& url : {"https://127.0.0.1:" + port + "/", "ftp://127.0.0.1:" + port + "/",
                                "httpx://127.0.0.1:" + port + "/"}) {
    CHttpRequest request;
    HttpResponse response;
    EXPECT_EQ(request.SendRequest(url, nullptr, nullptr, 0, response, ""), 1) << url;
    EXPECT_TRUE(response.request.empty()) << url;
  }
  // Gives the server time to count any connection that might have arrived before asserting there
  // were none.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server.Connections(), 0);
}

TEST(HttpGet, CopiesTextsUpToTheirFirstNulOrLeavesThemOnFailure) {
  TcpServer server([](SOCKET client, const std::string&) {
    // The explicit length of 24 (19 header bytes plus "ab\0cd") makes the embedded NUL part of
    // what is sent.
    loopback::SendAll(client, std::string("HTTP/1.1 200 OK\r\n\r\nab\0cd", 24));
  });
  CHttpRequest request;
  std::string header = "h", body = "b", requestText = "r";
  // HttpGet returns 1 on success, unlike SendRequest's 0. The body is copied only up to the first
  // NUL, so "cd" is dropped.
  ASSERT_EQ(HttpGet(header, body, request, Url(server, "127.0.0.1", "/q"), requestText, "Zm9v"), 1);
  EXPECT_EQ(header, "HTTP/1.1 200 OK\r\n\r\n");
  EXPECT_EQ(body, "ab");
  // rfind from position 0 tests that the request text starts with the GET line.
  EXPECT_EQ(requestText.rfind("GET /q HTTP/1.1\r\n", 0), 0u);

  // Resets the three outputs so the refused call, which returns 0, can be seen to leave all of
  // them unchanged.
  header = "h", body = "b", requestText = "r";
  EXPECT_EQ(HttpGet(header, body, request, "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", requestText, ""),
            0);
  EXPECT_EQ(header, "h");
  EXPECT_EQ(body, "b");
  EXPECT_EQ(requestText, "r");
}

TEST(CTcpClient, RawStreamOpensConnectsReceivesAndSeesTheClose) {
  TcpServer server([](SOCKET client, const std::string&) { loopback::SendAll(client, "READY"); });
  CTcpClient tcp;
  // Open with only a family returns 1 and gives the raw socket a 20000 ms connect wait and the
  // same receive and send time-outs.
  ASSERT_EQ(tcp.Open(AF_INET), 1);
  EXPECT_EQ(tcp.connectTimeoutMs, 20000);
  EXPECT_EQ(SocketTimeout(tcp.socket, SO_RCVTIMEO), 20000u);
  EXPECT_EQ(SocketTimeout(tcp.socket, SO_SNDTIMEO), 20000u);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  peer.sin_port = ::htons(server.port());
  ASSERT_EQ(tcp.Connect(reinterpret_cast<const sockaddr*>(&peer), sizeof peer), 1);
  const std::string head = "GET / HTTP/1.1\r\n\r\n";
  ASSERT_EQ(::send(tcp.socket, head.data(), static_cast<int>(head.size()), 0), static_cast<int>(head.size()));
  char buffer[kTcpReceiveBytes];
  std::string received;
  int count = -1;
  while (tcp.Receive(buffer, count) && count > 0) received.append(buffer, count);
  EXPECT_EQ(received, "READY");
  EXPECT_EQ(count, 0);  // the peer closed: true with a count of 0
  tcp.Close();
  EXPECT_EQ(tcp.socket, INVALID_SOCKET);
}

TEST(CTcpClient, RawConnectToAClosedPortFails) {
  CTcpClient tcp;
  ASSERT_EQ(tcp.Open(AF_INET), 1);
  // A shorter connect wait, so a refused attempt can be timed against the 2.5 s bound.
  tcp.connectTimeoutMs = 2000;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  peer.sin_port = ::htons(ClosedPort());
  const auto start = Clock::now();
  // Connect returns 0 on failure.
  EXPECT_EQ(tcp.Connect(reinterpret_cast<const sockaddr*>(&peer), sizeof peer), 0);
  EXPECT_LT(SecondsSince(start), 2.5);
  EXPECT_NE(tcp.socket, INVALID_SOCKET);  // Connect never closes; the owner does
}

TEST(CTcpClient, HttpConnectionGivesTheSocketTheChosenTimeouts) {
  TcpServer server([](SOCKET client, const std::string&) { loopback::DrainUntilClosed(client, 5000); });
  for (int timeout : {1000, 20000, 60000}) {
    CTcpClient tcp;
    // The host-and-port Open sets the given value as both socket time-outs. Whatever that value
    // is, the connect wait becomes 4000 ms.
    ASSERT_TRUE(tcp.Open(std::string("127.0.0.1"), server.port(), timeout)) << timeout;
    EXPECT_EQ(SocketTimeout(tcp.socket, SO_RCVTIMEO), static_cast<DWORD>(timeout));
    EXPECT_EQ(SocketTimeout(tcp.socket, SO_SNDTIMEO), static_cast<DWORD>(timeout));
    EXPECT_EQ(tcp.connectTimeoutMs, 4000);
    tcp.Close();
  }
}

// The ONVIF library's use: its own connect wait, a deadline over every
// exchange of the object, and a cancel that ends any wait and every Open.
TEST(CTcpClient, OwnersDeadlineAndCancelEndEveryExchange) {
  // This server never answers, so each Receive below can end only by a time-out, the deadline or
  // the cancel.
  TcpServer silent([](SOCKET client, const std::string&) { loopback::DrainUntilClosed(client, 10000); });
  std::atomic<bool> cancel{false};
  CTcpClient tcp;
  tcp.httpConnectTimeoutMs = 1500;
  tcp.cancelled = [&cancel] { return cancel.load(); };
  tcp.deadlineTick = ::GetTickCount64() + 1500;
  char buffer[16];
  ASSERT_TRUE(tcp.Open(std::string("127.0.0.1"), silent.port(), 20000));
  EXPECT_EQ(tcp.connectTimeoutMs, 1500);
  auto start = Clock::now();
  // The 20000 ms socket time-out would hold this receive far longer; the 5 s bound shows the
  // deadline ended it with 0 bytes.
  EXPECT_EQ(tcp.Receive(buffer, sizeof buffer), 0u);
  EXPECT_LT(SecondsSince(start), 5.0) << "the owner's deadline ends the receive";
  // Past the deadline no further exchange gets a connection.
  start = Clock::now();
  EXPECT_FALSE(tcp.Open(std::string("127.0.0.1"), silent.port(), 20000));
  EXPECT_LT(SecondsSince(start), 0.5);

  // A deadlineTick of 0 turns the deadline off, so Open succeeds again.
  tcp.deadlineTick = 0;
  ASSERT_TRUE(tcp.Open(std::string("127.0.0.1"), silent.port(), 20000));
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  start = Clock::now();
  EXPECT_EQ(tcp.Receive(buffer, sizeof buffer), 0u);
  // Joined before the check, so the thread is finished before cancel and tcp leave scope.
  canceller.join();
  EXPECT_LT(SecondsSince(start), 5.0) << "the cancel ends the receive";
  // The flag stays true, so each later Open fails at once.
  EXPECT_FALSE(tcp.Open(std::string("127.0.0.1"), silent.port(), 20000)) << "no Open once cancelled";
  // A fresh client with no deadline and no cancel still refuses port 0.
  EXPECT_FALSE(CTcpClient().Open(std::string("127.0.0.1"), 0, 1000)) << "port 0";
}

}  // namespace
