// The stream exchange against a scripted device: the bytes and the send
// sizes on the wire for each kind, the progress shown, and each result code
// of the exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "tests/upgrade/fake_worker.h"
#include "upgrade/stream_upload.h"

namespace tessaly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using upgrade_test::FakeControl;
using upgrade_test::RecordingSink;

// Each byte depends on its index (i x 7 + 3, wrapping at 256), so a chunk that is repeated,
// dropped or out of order changes the joined bytes.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// The device side: every send as it went out, and the replies it gives.
class FakeDevice : public StreamConnection {
 public:
  // Each send is recorded whole even when it reports one byte short, so tests see both what was
  // offered and the count returned.
  long Send(const std::uint8_t* data, std::size_t size) override {
    sends.emplace_back(data, data + size);
    if (static_cast<int>(sends.size()) == shortSend) return static_cast<long>(size) - 1;
    return static_cast<long>(size);
  }
  // A reply larger than the buffer is cut to fit and the rest is lost, since the whole reply
  // leaves the queue.
  long Receive(std::uint8_t* buffer, std::size_t size) override {
    if (replies.empty()) return -1;  // the receive time-out
    const std::string reply = replies.front();
    replies.pop_front();
    const std::size_t n = std::min(size, reply.size());
    std::copy(reply.begin(), reply.begin() + static_cast<long>(n), buffer);
    return static_cast<long>(n);
  }
  // All bytes after the first `skip` sends, joined.
  Bytes Joined(std::size_t skip) const {
    Bytes all;
    for (std::size_t i = skip; i < sends.size(); ++i) all.insert(all.end(), sends[i].begin(), sends[i].end());
    return all;
  }
  std::vector<Bytes> sends;
  // By default the command reply is answered and the final reply carries code 0.
  std::deque<std::string> replies{"OK\n", "@0@\n"};
  int shortSend = -1;  // this send (1-based) goes out one byte short
};

class FakePackage : public PackageReader {
 public:
  explicit FakePackage(Bytes bytes) : bytes_(std::move(bytes)) {}
  // Reads are counted and the largest size asked for is kept. Once the position reaches failAt
  // every read fails, and past the end of the data a read returns 0.
  long Read(std::uint8_t* buffer, std::size_t size) override {
    ++reads;
    largestRead = std::max(largestRead, size);
    if (failAt >= 0 && pos_ >= static_cast<std::size_t>(failAt)) return -1;
    const std::size_t n = std::min(size, bytes_.size() - pos_);
    std::copy(bytes_.begin() + static_cast<long>(pos_), bytes_.begin() + static_cast<long>(pos_ + n), buffer);
    pos_ += n;
    return static_cast<long>(n);
  }
  int reads = 0;
  std::size_t largestRead = 0;
  long failAt = -1;

 private:
  Bytes bytes_;
  std::size_t pos_ = 0;
};

struct Run {
  int result;
  FakeDevice device;
  RecordingSink sink;
  FakeControl control;
};

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::size_t> Sizes(const std::vector<Bytes>& sends, std::size_t skip) {
  std::vector<std::size_t> sizes;
  for (std::size_t i = skip; i < sends.size(); ++i) sizes.push_back(sends[i].size());
  return sizes;
}

// The plain kind sends no length field, so after the command the 3000 bytes go in 1280-byte
// chunks: 1280, 1280, 440. Progress after them is 1280 of 3000 = 42 % halved to 21, then 2560 = 85
// % halved to 42, then 50.
TEST(StreamPackage, PlainStreamSendsCommandThenPackageInChunks) {
  const Bytes package = Pattern(3000);
  FakeDevice device;
  FakePackage file(package);
  FakeControl control;
  RecordingSink sink;
  EXPECT_EQ(StreamPackage(StreamKind::kPlain, package.size(), device, file, control, sink), kStreamOk);
  ASSERT_EQ(device.sends.size(), 4u);
  EXPECT_EQ(Text(device.sends[0]), "CMD:UPGRADE MCTP/1.0 CS\n@3000@\nEND\n");
  EXPECT_EQ(Sizes(device.sends, 1), (std::vector<std::size_t>{1280, 1280, 440}));
  EXPECT_EQ(device.Joined(1), package);
  EXPECT_EQ(file.largestRead, 1280u);
  EXPECT_EQ(sink.shown, (std::vector<int>{21, 42, 50}));
}

// For these kinds the length field (1000 = E8 03 00 00) goes as its own send between the command
// and the package. The 1000 bytes fit one chunk, and the final reply's text is not checked.
TEST(StreamPackage, LengthFieldKindsSendTheFieldAfterTheCommandReply) {
  for (StreamKind kind : {StreamKind::kWebTracked, StreamKind::kPingTracked}) {
    const Bytes package = Pattern(1000);
    FakeDevice device;
    device.replies = {"READY", "whatever the device says"};
    FakePackage file(package);
    FakeControl control;
    RecordingSink sink;
    EXPECT_EQ(StreamPackage(kind, package.size(), device, file, control, sink), kStreamOk);
    ASSERT_EQ(device.sends.size(), 3u);
    EXPECT_EQ(Text(device.sends[0]), "CMD:UPGRADE MCTP/1.0 CS\n@1000@\nEND\n");
    EXPECT_EQ(device.sends[1], (Bytes{0xE8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(device.sends[2], package);
    EXPECT_EQ(sink.shown, (std::vector<int>{50}));
  }
}

// There are 200 chunks of 1280. The first is 0.5 % and shows 0, and each value from 0 to 50 shows
// once, in order, though several chunks share a value.
TEST(StreamPackage, ProgressIsShownOnlyWhenItChanges) {
  const Bytes package = Pattern(1280 * 200);
  FakeDevice device;
  FakePackage file(package);
  FakeControl control;
  RecordingSink sink;
  ASSERT_EQ(StreamPackage(StreamKind::kPlain, package.size(), device, file, control, sink), kStreamOk);
  EXPECT_EQ(sink.shown.size(), 51u);
  EXPECT_TRUE(std::is_sorted(sink.shown.begin(), sink.shown.end()));
  EXPECT_EQ(sink.shown.front(), 0);
  EXPECT_EQ(sink.shown.back(), 50);
}

// The short-send index counts sends from 1: for the plain kind 3 is the second chunk, and for the
// length-field kinds 2 is the field and 4 the second chunk. An empty command reply counts as no
// reply. A missing final reply is a bad final reply only where that reply is judged.
TEST(StreamPackage, ResultCodesOfTheExchange) {
  struct Case {
    const char* name;
    StreamKind kind;
    std::deque<std::string> replies;
    int shortSend;
    int result;
  } cases[] = {
      {"no command reply", StreamKind::kPlain, {}, -1, kStreamNoCommandReply},
      {"empty command reply", StreamKind::kWebTracked, {""}, -1, kStreamNoCommandReply},
      {"short command, length kind", StreamKind::kPingTracked, {"OK", "done"}, 1, kStreamCommandNotSent},
      {"short chunk", StreamKind::kPlain, {"OK", "@0@"}, 3, kStreamChunkNotSent},
      {"short chunk after the field", StreamKind::kWebTracked, {"OK", "done"}, 4, kStreamChunkNotSent},
      {"no final reply", StreamKind::kPlain, {"OK"}, -1, kStreamBadFinalReply},
      {"final reply without @", StreamKind::kPlain, {"OK", "UPGRADE OK"}, -1, kStreamBadFinalReply},
      {"final reply with a code", StreamKind::kPlain, {"OK", "@7@"}, -1, 7},
      {"final reply not judged", StreamKind::kWebTracked, {"OK"}, -1, kStreamOk},
      // The plain stream does not check its command send.
      {"short command, plain", StreamKind::kPlain, {"OK", "@0@"}, 1, kStreamOk},
      // The length field's send is not checked.
      {"short length field", StreamKind::kPingTracked, {"OK", "x"}, 2, kStreamOk},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    device.replies = c.replies;
    device.shortSend = c.shortSend;
    FakePackage file(Pattern(3000));
    FakeControl control;
    RecordingSink sink;
    EXPECT_EQ(StreamPackage(c.kind, 3000, device, file, control, sink), c.result) << c.name;
  }
}

TEST(StreamPackage, ReadsNoMoreThanTheAnnouncedLength) {
  // The file grew after its length was taken: exactly the announced bytes go.
  FakeDevice device;
  FakePackage file(Pattern(5000));
  FakeControl control;
  RecordingSink sink;
  ASSERT_EQ(StreamPackage(StreamKind::kWebTracked, 2600, device, file, control, sink), kStreamOk);
  // Past the command and the length field, the chunks add up to exactly 2600: 1280, 1280, 40.
  EXPECT_EQ(Sizes(device.sends, 2), (std::vector<std::size_t>{1280, 1280, 40}));
}

TEST(StreamPackage, APackageThatEndsEarlyOrFailsToReadIsUnreadable) {
  {
    FakeDevice device;
    FakePackage file(Pattern(1000));  // shrank below the announced 3000
    FakeControl control;
    RecordingSink sink;
    // Running out of bytes before the announced length gets the same result as a failed read.
    EXPECT_EQ(StreamPackage(StreamKind::kPlain, 3000, device, file, control, sink), kStreamFileUnreadable);
  }
  {
    FakeDevice device;
    FakePackage file(Pattern(3000));
    file.failAt = 1280;
    FakeControl control;
    RecordingSink sink;
    EXPECT_EQ(StreamPackage(StreamKind::kPingTracked, 3000, device, file, control, sink), kStreamFileUnreadable);
    // The first 1280-byte chunk is read and sent, the read for the second fails, and nothing more
    // goes out.
    EXPECT_EQ(device.Joined(2).size(), 1280u);
  }
}

// The stop is checked before each chunk, so the command and the length field still go out but no
// package byte does.
TEST(StreamPackage, StopRequestEndsTheUploadAtTheNextChunk) {
  FakeDevice device;
  FakePackage file(Pattern(1280 * 10));
  FakeControl control;
  RecordingSink sink;
  control.running = false;
  EXPECT_EQ(StreamPackage(StreamKind::kWebTracked, 1280 * 10, device, file, control, sink), kStreamStopped);
  EXPECT_EQ(device.sends.size(), 2u) << "command and length field, no chunk";
}

}  // namespace
}  // namespace tessaly
