// The portable HTTP client core and the web authority check against a stock
// HTTP server from Debian's packages (Python's http.server on 127.0.0.1),
// through a small POSIX connection standing in for the Windows socket layer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "http/http_exchange.h"
#include "http/http_text.h"
#include "netconfig/web_authority.h"

// Passed to posix_spawn so the server inherits the test's environment.
extern char** environ;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Open first closes any earlier socket, so one object can be opened again for each request.
class PosixConnection : public tessaly::HttpConnection {
 public:
  ~PosixConnection() override { Close(); }
  // Connects without blocking, waits up to kConnectTimeoutMs for the socket to become writable,
  // and then returns it to blocking mode. The receive and send time-outs come from ioTimeoutMs;
  // for example, 1500 ms becomes {1 s, 500000 µs}.
  bool Open(const std::string& host, int port, int ioTimeoutMs) override {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Resolves IPv4 only. The port is set afterwards because no service name is passed.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
    sockaddr_in peer = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    peer.sin_port = htons(static_cast<uint16_t>(port));
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    const int flags = ::fcntl(fd_, F_GETFL);
    ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    // EINPROGRESS is the normal start of a non-blocking connect; the result comes later from poll
    // and SO_ERROR.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 && errno != EINPROGRESS) return false;
    pollfd p{fd_, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    if (::poll(&p, 1, tessaly::kConnectTimeoutMs) != 1 ||
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      return false;
    }
    ::fcntl(fd_, F_SETFL, flags);
    timeval timeout{ioTimeoutMs / 1000, (ioTimeoutMs % 1000) * 1000};
    return ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0 &&
           ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
  }
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and a partial send counts as failure.
  bool Send(const char* data, std::size_t size) override {
    return ::send(fd_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
  }
  // Errors and time-outs report 0, the same as a close, which ends the exchange's read.
  std::size_t Receive(char* buffer, std::size_t size) override {
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Binds to port 0 to learn a free port and then closes the socket; the server binds that port
// later, so another process could take it in between.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  socklen_t length = sizeof local;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  ::close(fd);
  return ntohs(local.sin_port);
}

// Python's http.server serving a temporary folder on 127.0.0.1, for the
// length of one test.
class StockServerTest : public ::testing::Test {
 protected:
  // Skips the test without python3. It serves a temporary folder holding one file, sends the
  // server's output to /dev/null, and continues only once the port accepts connections.
  void SetUp() override {
    if (::access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is not installed";
    char folder[] = "/tmp/tessaly-stock-http-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    std::ofstream(folder_ + "/hello.txt") << "hello from a stock server\n";
    port_ = FreeLoopbackPort();
    const std::string portText = std::to_string(port_);
    const char* argv[] = {kPython, "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder_.c_str(),
                          portText.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawn(&pid_, kPython, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    ASSERT_TRUE(WaitUntilListening()) << "http.server did not start on port " << port_;
  }
  // Stops the server with SIGTERM and reaps it before the folder is removed.
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  // Up to 100 tries, 100 ms apart, so startup may take up to about 10 seconds.
  bool WaitUntilListening() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in peer{};
      peer.sin_family = AF_INET;
      peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      peer.sin_port = htons(static_cast<uint16_t>(port_));
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
      ::close(fd);
      if (up) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::string folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// The stock server answers HTTP/1.0 and closes the connection, so reading until the close yields
// the whole file.
TEST_F(StockServerTest, GetReadsTheWholeAnswerUpToTheServersClose) {
  PosixConnection connection;
  tessaly::HttpResponse response;
  ASSERT_EQ(tessaly::SendHttpRequest(connection, Base() + "/hello.txt", "", std::nullopt, "YWRtaW46", response),
            tessaly::HttpResult::kOk);
  EXPECT_EQ(response.header.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << response.header;
  EXPECT_EQ(response.header.substr(response.header.size() - 4), "\r\n\r\n");
  EXPECT_EQ(response.body, "hello from a stock server\n");
}

// A 404 is still kOk for the exchange, because the answer arrived; only HeaderAcceptsAccount
// rejects it.
TEST_F(StockServerTest, MissingPathIsAnAnswerWithoutOk) {
  PosixConnection connection;
  tessaly::HttpResponse response;
  ASSERT_EQ(tessaly::SendHttpRequest(connection, Base() + "/nothing-here", "", std::nullopt, "", response),
            tessaly::HttpResult::kOk);
  EXPECT_NE(response.header.find(" 404 "), std::string::npos);
  EXPECT_FALSE(tessaly::HeaderAcceptsAccount(response.header));
}

// The same getter and connection serve every query. Once vb.htm exists, the server returns it with
// 200 for any query string, so the check accepts.
TEST_F(StockServerTest, WebAuthorityAcceptsOnlyWhenTheDeviceAnswersOk) {
  tessaly::WebAuthorityQuery query{"127.0.0.1", std::to_string(port_), "IPCAMERA", "admin", "secret"};
  PosixConnection connection;
  tessaly::ConnectionHttpGetter http(connection);
  std::string basicAuth;
  // No vb.htm on the server: all three queries are refused with 404.
  EXPECT_EQ(tessaly::CheckWebAuthority(http, query, basicAuth), tessaly::WebAuthority::kRefused);
  // The check fills basicAuth from the query's account even when it refuses.
  EXPECT_EQ(basicAuth, "YWRtaW46c2VjcmV0");
  std::ofstream(folder_ + "/vb.htm") << "ok";
  EXPECT_EQ(tessaly::CheckWebAuthority(http, query, basicAuth), tessaly::WebAuthority::kAccepted);
}

}  // namespace
