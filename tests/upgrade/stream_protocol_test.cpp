// The stream's texts and bytes, from the layout of the command and the
// length field, not from the code.
#include <gtest/gtest.h>

#include "upgrade/stream_outcome.h"
#include "upgrade/stream_protocol.h"

namespace tessaly {
namespace {

// The command is three newline-ended lines, with the package length in decimal between two "@"
// marks on the middle one.
TEST(UpgradeCommandText, AnnouncesTheLengthBetweenAtMarks) {
  EXPECT_EQ(UpgradeCommandText(1000), "CMD:UPGRADE MCTP/1.0 CS\n@1000@\nEND\n");
  EXPECT_EQ(UpgradeCommandText(0), "CMD:UPGRADE MCTP/1.0 CS\n@0@\nEND\n");
  EXPECT_EQ(UpgradeCommandText(4294967295u), "CMD:UPGRADE MCTP/1.0 CS\n@4294967295@\nEND\n");
  // Only the low 32 bits are announced.
  EXPECT_EQ(UpgradeCommandText(0x100000005ull), "CMD:UPGRADE MCTP/1.0 CS\n@5@\nEND\n");
}

// The first character is the high nibble: 'e','8' gives 0xE8 = 232. '/' and ':' sit just outside
// '0'..'9' and are refused like any other non-hex character in either place.
TEST(HexPairToByte, ReadsBothCasesAndRefusesOtherCharacters) {
  struct Case {
    char high, low;
    int value;
  } cases[] = {{'0', '0', 0},  {'0', '9', 9},  {'e', '8', 0xE8}, {'E', '8', 0xE8}, {'f', 'F', 255}, {'a', '0', 160},
               {'g', '0', -1}, {'0', 'G', -1}, {' ', '1', -1},   {'0', '\0', -1},  {'/', '0', -1},  {':', '0', -1}};
  for (const Case& c : cases) EXPECT_EQ(HexPairToByte(c.high, c.low), c.value) << c.high << c.low;
}

// 1000 is 0x3E8, so the field is E8 03 00 00; 64 MiB is 0x04000000 and lands only in the last
// byte.
TEST(LengthField, IsTheLengthLeastSignificantByteFirst) {
  using Field = std::array<std::uint8_t, 4>;
  EXPECT_EQ(LengthField(1000), (Field{0xE8, 0x03, 0x00, 0x00}));
  EXPECT_EQ(LengthField(0x01020304), (Field{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(LengthField(0), (Field{0, 0, 0, 0}));
  EXPECT_EQ(LengthField(0xFFFFFFFF), (Field{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(LengthField(67108864), (Field{0x00, 0x00, 0x00, 0x04}));  // 64 MiB
}

// The percentage is cut to a whole number before halving, and an odd one loses its half: 75 % of
// 4e9 gives 37. A zero total gives 0 instead of a division.
TEST(UploadProgress, IsHalfThePercentageSent) {
  EXPECT_EQ(UploadProgress(0, 1000), 0);
  EXPECT_EQ(UploadProgress(19, 1000), 0);    // 1 % -> 0
  EXPECT_EQ(UploadProgress(20, 1000), 1);    // 2 % -> 1
  EXPECT_EQ(UploadProgress(999, 1000), 49);  // 99 % -> 49
  EXPECT_EQ(UploadProgress(1000, 1000), 50);
  // 64-bit arithmetic: no overflow of total x 100 for packages past 42 MB.
  EXPECT_EQ(UploadProgress(3000000000ull, 4000000000ull), 37);
  EXPECT_EQ(UploadProgress(0, 0), 0);
}

// The reply goes in as bytes with an explicit length, so an embedded NUL stays inside the range
// that is searched.
int Judge(const std::string& reply) {
  return PlainFinalReplyResult(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
}

// A reply without "@" is bad. Otherwise the text after the first "@" is read as an integer,
// skipping leading spaces and clamping overflow to 2147483647. A code of 0, or no readable number,
// means success.
TEST(PlainFinalReplyResult, ReadsTheCodeAfterTheAtMark) {
  EXPECT_EQ(Judge(""), kStreamBadFinalReply);
  EXPECT_EQ(Judge("UPGRADE OK\n"), kStreamBadFinalReply);
  EXPECT_EQ(Judge("@0@\n"), kStreamOk);
  EXPECT_EQ(Judge("@"), kStreamOk);
  EXPECT_EQ(Judge("@@"), kStreamOk);
  EXPECT_EQ(Judge("@abc@"), kStreamOk);
  // A non-zero code between the marks is the device's failure code.
  EXPECT_EQ(Judge("@7@\n"), 7);
  EXPECT_EQ(Judge("RESULT @ 12@"), 12);
  EXPECT_EQ(Judge("@-3@"), -3);
  EXPECT_EQ(Judge("@99999999999@"), 2147483647);
  // Only bytes that arrived count, and a NUL does not hide a later "@".
  EXPECT_EQ(Judge(std::string("OK\0@5@", 6)), 5);
}

// Success leaves the bar where it is and shows nothing. A failure sets the bar to zero and shows
// the message, before the reset for the plain kind and after it for the tracked kinds.
TEST(StreamOutcome, FailureShowsTheMessageInEachKindsOrder) {
  const UpgradeOutcome ok = StreamOutcome(StreamKind::kWebTracked, kStreamOk);
  EXPECT_TRUE(ok.message.empty());
  EXPECT_TRUE(ok.reset.clearUpgrading && ok.reset.clearBusy && ok.reset.clearPathAndPassword);
  EXPECT_FALSE(ok.reset.barToZero);

  const UpgradeOutcome plain = StreamOutcome(StreamKind::kPlain, kStreamNoCommandReply);
  EXPECT_EQ(plain.result, kStreamNoCommandReply);
  EXPECT_EQ(plain.message, L"Upload file failed!");
  EXPECT_EQ(plain.order, MessageOrder::kMessageFirst);
  EXPECT_TRUE(plain.reset.barToZero && plain.reset.clearUpgrading && plain.reset.clearBusy);

  for (StreamKind kind : {StreamKind::kWebTracked, StreamKind::kPingTracked}) {
    const UpgradeOutcome failed = StreamOutcome(kind, kStreamChunkNotSent);
    EXPECT_EQ(failed.message, L"Upload file failed!");
    EXPECT_EQ(failed.order, MessageOrder::kResetFirst);
    EXPECT_TRUE(failed.reset.barToZero && failed.reset.clearPathAndPassword);
  }
}

}  // namespace
}  // namespace tessaly
