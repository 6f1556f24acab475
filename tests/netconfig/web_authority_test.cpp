// The device web authority check through a fake GET: query order, early
// acceptance, what counts as acceptance, and the cases that send nothing.
#include "netconfig/web_authority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly {
namespace {

// Answers each GET with the next scripted header; an empty script entry
// stands for a failed request (refused connection, time-out).
class ScriptedGetter : public HttpGetter {
 public:
  explicit ScriptedGetter(std::vector<std::string> headers) : headers_(std::move(headers)) {}

  // Every URL and credential string is recorded before answering, so tests see what was sent even
  // for failed requests. Calls beyond the script count as failures. The body always contains "200
  // OK", so only the header may decide acceptance.
  bool HttpGet(const std::string& url, const std::string& credentials, HttpResponse& response) override {
    urls.push_back(url);
    credentialsSeen.push_back(credentials);
    const std::string header = calls_ < headers_.size() ? headers_[calls_] : "";
    ++calls_;
    if (header.empty()) return false;
    response.header = header;
    response.body = "200 OK in a body does not count";
    return true;
  }

  std::vector<std::string> urls;
  std::vector<std::string> credentialsSeen;

 private:
  std::vector<std::string> headers_;
  std::size_t calls_ = 0;
};

const char kOk[] = "HTTP/1.1 200 OK\r\nServer: cam\r\n\r\n";
const char kUnauthorized[] = "HTTP/1.1 401 Unauthorized\r\n\r\n";

WebAuthorityQuery Query() { return {"192.168.1.20", "80", "IPCAMERA", "admin", "12345"}; }

// The first 200 OK header ends the check after one request; the same credential string is stored
// in basicAuth and passed to the getter.
TEST(CheckWebAuthority, FirstAcceptedQueryEndsTheCheck) {
  ScriptedGetter http({kOk, kOk, kOk});
  std::string basicAuth;
  EXPECT_EQ(CheckWebAuthority(http, Query(), basicAuth), WebAuthority::kAccepted);
  EXPECT_EQ(http.urls, std::vector<std::string>{"http://192.168.1.20:80/vb.htm?paratest=authority"});
  EXPECT_EQ(basicAuth, "YWPdsV65YJPiCUW=");
  EXPECT_EQ(http.credentialsSeen, std::vector<std::string>{"YWPdsV65YJPiCUW="});
}

// A 401 header and a failed request both move the check on to the next path, and the third path's
// 200 OK accepts.
TEST(CheckWebAuthority, TriesTheThreePathsInOrder) {
  ScriptedGetter http({kUnauthorized, "", kOk});
  std::string basicAuth;
  EXPECT_EQ(CheckWebAuthority(http, Query(), basicAuth), WebAuthority::kAccepted);
  const std::vector<std::string> expected = {
      "http://192.168.1.20:80/vb.htm?paratest=authority",
      "http://192.168.1.20:80/vb.htm?getserialnum=",
      "http://192.168.1.20:80/vb.htm?getlongsesn=",
  };
  EXPECT_EQ(http.urls, expected);
}

// Three failed requests give kRefused; basicAuth is filled before any request and stays filled
// afterwards. The verdicts convert to 0 for refused and 1 for accepted.
TEST(CheckWebAuthority, RefusedAfterThreeFailures) {
  ScriptedGetter http({"", "", ""});
  std::string basicAuth;
  EXPECT_EQ(CheckWebAuthority(http, Query(), basicAuth), WebAuthority::kRefused);
  EXPECT_EQ(http.urls.size(), 3u);
  EXPECT_EQ(basicAuth, "YWPdsV65YJPiCUW=");  // kept after a refusal
  EXPECT_EQ(WebAuthorityAsInt(WebAuthority::kRefused), 0);
  EXPECT_EQ(WebAuthorityAsInt(WebAuthority::kAccepted), 1);
}

// An empty password returns before credentials are computed, so nothing is sent and basicAuth
// keeps its earlier value.
TEST(CheckWebAuthority, EmptyPasswordSendsNothingAndKeepsTheOldCredentials) {
  ScriptedGetter http({kOk});
  WebAuthorityQuery q = Query();
  q.password.clear();
  std::string basicAuth = "previous";
  EXPECT_EQ(CheckWebAuthority(http, q, basicAuth), WebAuthority::kEmptyPassword);
  EXPECT_TRUE(http.urls.empty());
  EXPECT_EQ(basicAuth, "previous");
}

// With an empty model the credentials are still computed and stored, but kNoModel comes back
// before any request, unlike the empty-password case.
TEST(CheckWebAuthority, EmptyModelSendsNothingButStoresTheCredentials) {
  ScriptedGetter http({kOk});
  WebAuthorityQuery q = Query();
  q.model.clear();
  std::string basicAuth;
  EXPECT_EQ(CheckWebAuthority(http, q, basicAuth), WebAuthority::kNoModel);
  EXPECT_TRUE(http.urls.empty());
  EXPECT_EQ(basicAuth, "YWPdsV65YJPiCUW=");
}

// The header is searched for the exact text "200 OK" anywhere. A 401 with "200 OK" in another line
// passes, while "200 ok", "200 Ok", a bare "200" and an empty header fail.
TEST(HeaderAcceptsAccount, TwoHundredOkAnywhereInTheHeaderCaseSensitive) {
  const struct {
    const char* header;
    bool accepted;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", true},
      {"HTTP/1.0 200 OK\n\n", true},
      {"HTTP/1.1 401 Unauthorized\r\nX-Note: 200 OK\r\n\r\n", true},
      {"HTTP/1.1 200 ok\r\n\r\n", false},
      {"HTTP/1.1 200 Ok\r\n\r\n", false},
      {"HTTP/1.1 200\r\n\r\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HeaderAcceptsAccount(c.header), c.accepted) << c.header;
}

}  // namespace
}  // namespace tessaly
