// The HTTP answer reader in its two framings: the program's client, which
// splits the header from the body and reads until the close, and the SOAP
// calls' framing by the headers (Content-Length, chunked, the close, bytes
// arriving one at a time); both against the one set of bounds.
#include "http/http_response.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tessaly {
namespace {

// Each case is fed in chunks of 1, 3 and all at once, so the split must not depend on where Feed
// boundaries fall. kUntilClose never reports Done by itself, because only the close or a bound
// ends it.
TEST(UntilClose, SplitsHeaderFromBody) {
  const struct {
    std::string received;
    std::string header;
    std::string body;
    bool ended;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody", "HTTP/1.1 200 OK\r\nA: b\r\n\r\n", "body", true},
      {"HTTP/1.0 200 OK\n\n\r\nrest", "HTTP/1.0 200 OK\n\n", "\r\nrest", true},
      {"HTTP/1.1 200 OK\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n", "", true},
      {"\r\nbody", "\r\n", "body", true},                  // an empty first line ends the header at once
      {"X\r\r\r\n\r\r\nB", "X\r\r\r\n\r\r\n", "B", true},  // CR never counts as line content
      {"HTTP/1.1 200 OK\r\nNo-End", "HTTP/1.1 200 OK\r\nNo-End", "", false},
      {"", "", "", false},
  };
  for (const auto& c : cases) {
    // A chunk of size+1 feeds the whole text in one call; for the empty case no Feed happens at
    // all.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, c.received.size() + 1}) {
      HttpResponseReader collector(HttpFraming::kUntilClose);
      for (std::size_t i = 0; i < c.received.size(); i += chunk) {
        collector.Feed(std::string_view(c.received).substr(i, chunk));
      }
      EXPECT_EQ(collector.header(), c.header) << c.received << " in chunks of " << chunk;
      EXPECT_EQ(collector.body(), c.body) << c.received << " in chunks of " << chunk;
      EXPECT_EQ(collector.HeaderEnded(), c.ended) << c.received;
      EXPECT_FALSE(collector.Done());
    }
  }
}

// The 52-byte filler lines never end the header. The reader counts the header as ended and done at
// exactly kMaxHttpHeaderBytes, and it ignores later bytes, even a real empty line.
TEST(UntilClose, EndlessHeaderEndsTheResponseAtItsBound) {
  HttpResponseReader collector(HttpFraming::kUntilClose);
  const std::string line = "X-Filler: 0123456789012345678901234567890123456789\r\n";
  std::size_t fed = 0;
  // The cap on `fed` only ends the loop if the bound were never reached.
  while (!collector.Done() && fed < 10 * kMaxHttpHeaderBytes) {
    collector.Feed(line);
    fed += line.size();
  }
  EXPECT_TRUE(collector.Complete());
  EXPECT_TRUE(collector.HeaderEnded());
  EXPECT_EQ(collector.header().size(), kMaxHttpHeaderBytes);
  collector.Feed("\r\n\r\nbody");
  EXPECT_EQ(collector.header().size(), kMaxHttpHeaderBytes);
  EXPECT_TRUE(collector.body().empty());
}

// The 100000-byte chunks overshoot the body bound, so the last Feed must be cut part-way, leaving
// exactly kMaxHttpBodyBytes.
TEST(UntilClose, EndlessBodyStopsAtTheBodyBound) {
  HttpResponseReader collector(HttpFraming::kUntilClose);
  collector.Feed("HTTP/1.1 200 OK\r\n\r\n");
  const std::string chunk(100000, 'b');
  std::size_t fed = 0;
  // Twice the response bound is enough to reach the body bound, so the cap only guards against a
  // loop that never ends.
  while (!collector.Done() && fed < 2 * kMaxHttpResponseBytes) {
    collector.Feed(chunk);
    fed += chunk.size();
  }
  EXPECT_TRUE(collector.Complete());
  EXPECT_EQ(collector.body().size(), kMaxHttpBodyBytes);
  collector.Feed("more");
  EXPECT_EQ(collector.body().size(), kMaxHttpBodyBytes);
}

// End makes the response complete even though no empty line came; all the bytes stay in the
// header, and the body is empty.
TEST(UntilClose, TheCloseEndsWhateverCame) {
  HttpResponseReader reader(HttpFraming::kUntilClose);
  reader.Feed("HTTP/1.1 200 OK\r\nNo-End");
  EXPECT_FALSE(reader.Done());
  reader.End();
  EXPECT_TRUE(reader.Complete());
  EXPECT_EQ(reader.header(), "HTTP/1.1 200 OK\r\nNo-End");
  EXPECT_TRUE(reader.body().empty());
}

// One framing case: endAfter calls End after the bytes, and the body is compared only when the
// case is expected to complete.
struct FramingCase {
  const char* name;
  std::string bytes;
  bool endAfter;  // the peer closes after the bytes
  bool complete;
  const char* body;
};

// Content-Length stops at 5 bytes and drops "EXTRA". Chunk extensions and trailers are skipped,
// and an interim 100 answer is passed over. Without a length, only the close ends the body. A
// non-HTTP status line, an unknown coding, a bad chunk size or an oversized length never
// completes.
TEST(ByHeaders, Framing) {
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
    // Byte-by-byte feeding must give the same outcome as one Feed, which exercises every split
    // point in the parser's state.
    for (bool byteByByte : {false, true}) {
      HttpResponseReader reader(HttpFraming::kByHeaders);
      if (byteByByte) {
        for (char ch : c.bytes) reader.Feed(std::string_view(&ch, 1));
      } else {
        reader.Feed(c.bytes);
      }
      // Cases without endAfter must complete from their bytes alone, with no help from a close.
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
TEST(ByHeaders, ChunkBeyondTheBodyBoundFailsAtItsSizeLine) {
  // Sizes just under and past 2^32, plus a 24-digit size, must each fail as soon as their size
  // line ends, before any chunk data arrives; the 3 bytes already taken shrink the room that is
  // left.
  for (const char* size : {"FFFFFFFE", "FFFFFFFF", "100000001", "FFFFFFFFFFFFFFFFFFFFFFFF"}) {
    SCOPED_TRACE(size);
    HttpResponseReader reader(HttpFraming::kByHeaders);
    reader.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n");
    // The first chunk must be accepted, so that the failure comes from the size line alone.
    ASSERT_FALSE(reader.Failed());
    reader.Feed(std::string(size) + "\r\n");
    EXPECT_TRUE(reader.Failed());
  }
}

// Header names match regardless of case, and repeated headers come back in the order received.
// Leading and trailing spaces are trimmed from values; the status comes from the status line.
TEST(ByHeaders, HeadersByNameAndStatus) {
  HttpResponseReader reader(HttpFraming::kByHeaders);
  reader.Feed(
      "HTTP/1.1 401 Unauthorized\r\nwww-authenticate: Basic realm=\"a\"\r\nWWW-Authenticate:  Digest "
      "nonce=\"n\" \r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(reader.Complete());
  EXPECT_EQ(reader.status(), 401);
  EXPECT_EQ(reader.Headers("WWW-Authenticate"), (std::vector<std::string>{"Basic realm=\"a\"", "Digest nonce=\"n\""}));
}

// Three separate bounds: a single header line of kMaxHttpHeaderBytes with no line end, endless
// trailers after the last chunk, and more than kMaxHttpHeaderLines short lines.
TEST(ByHeaders, EndlessHeaderIsRefused) {
  HttpResponseReader reader(HttpFraming::kByHeaders);
  reader.Feed("HTTP/1.1 200 OK\r\n");
  std::string line = "X: ";
  line.append(kMaxHttpHeaderBytes, 'a');
  reader.Feed(line);
  EXPECT_TRUE(reader.Failed());

  HttpResponseReader trailers(HttpFraming::kByHeaders);
  trailers.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n");
  // The loop stops as soon as the reader fails, so the count only limits how long it can run.
  for (std::size_t sent = 0; sent <= kMaxHttpResponseBytes && !trailers.Failed(); sent += 8)
    trailers.Feed("T: 1234\r\n");
  EXPECT_TRUE(trailers.Failed()) << "endless trailers";

  HttpResponseReader many(HttpFraming::kByHeaders);
  many.Feed("HTTP/1.1 200 OK\r\n");
  // i runs to kMaxHttpHeaderLines inclusive, so one more line than the bound follows the status
  // line.
  for (std::size_t i = 0; i <= kMaxHttpHeaderLines && !many.Failed(); ++i) many.Feed("X: y\r\n");
  EXPECT_TRUE(many.Failed());
}

}  // namespace
}  // namespace tessaly
