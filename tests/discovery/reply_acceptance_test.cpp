// Acceptance of received datagrams: the whole-string magic, the command per
// receiver, and lengths around the 13-byte header. Each datagram is held in
// a buffer of exactly its length, so a read past it shows under ASan.
#include "discovery/reply_acceptance.h"

#include <gtest/gtest.h>

#include "tests/common/golden_bytes.h"

namespace tessaly {
namespace {

using test_bytes::Bytes;
using test_bytes::Header;

// Copies the first `length` bytes into a vector of exactly that size, so any read beyond `length`
// leaves the allocation; `length` must not exceed `block.size()`.
Bytes Prefix(const Bytes& block, std::size_t length) { return Bytes(block.begin(), block.begin() + length); }

// One table row: a label for the failure message, the datagram, the receiver kind it is handed to,
// and whether that receiver should accept it.
struct AcceptCase {
  const char* what;
  Bytes datagram;
  ReplyKind receiver;
  bool accepted;
};

std::vector<AcceptCase> Cases() {
  // The three base blocks carry the size, magic and command of each reply kind: 348 bytes with
  // command 1, 544 with command 11, and 280 with the older magic and command 1.
  const Bytes reply = Header(348, "searching..", 1);
  const Bytes replyEx = Header(544, "searching..", 11);
  const Bytes replyOld = Header(280, "search.....", 1);
  Bytes dotAt11 = reply;
  // Byte 11 is the zero after the 11-character magic. A dot there makes the text "searching...",
  // which must be rejected, so the magic is matched as a whole string and not as a prefix.
  dotAt11[11] = '.';
  Bytes xAt11 = reply;
  xAt11[11] = 'x';
  Bytes wrongFirst = reply;
  wrongFirst[0] = 'S';
  // The cases show that 13 bytes is the shortest accepted length, with no upper bound. Primary
  // needs the new magic with command 1, Extended the new magic with 11, and Old the old magic with
  // 1. Request command 2 is rejected.
  return {
      {"empty", {}, ReplyKind::Primary, false},
      {"1 byte", Prefix(reply, 1), ReplyKind::Primary, false},
      {"12 bytes: magic without command", Prefix(reply, 12), ReplyKind::Primary, false},
      {"13 bytes: header only", Prefix(reply, 13), ReplyKind::Primary, true},
      {"full primary reply", reply, ReplyKind::Primary, true},
      {"longer than the block", Header(600, "searching..", 1), ReplyKind::Primary, true},
      {"byte 11 is a dot", dotAt11, ReplyKind::Primary, false},
      {"byte 11 is x", xAt11, ReplyKind::Primary, false},
      {"first byte differs", wrongFirst, ReplyKind::Primary, false},
      {"command 11 on primary", replyEx, ReplyKind::Primary, false},
      {"command 1 on extended", reply, ReplyKind::Extended, false},
      {"command 11 on extended", replyEx, ReplyKind::Extended, true},
      {"13-byte extended header", Prefix(replyEx, 13), ReplyKind::Extended, true},
      {"request command 2", Header(180, "searching..", 2), ReplyKind::Primary, false},
      {"old reply on old receiver", replyOld, ReplyKind::Old, true},
      {"new magic on old receiver", reply, ReplyKind::Old, false},
      {"old magic on new receiver", replyOld, ReplyKind::Primary, false},
      {"old magic with command 11", Header(280, "search.....", 11), ReplyKind::Old, false},
  };
}

TEST(ReplyAcceptance, Cases) {
  for (const AcceptCase& c : Cases()) {
    // An empty vector's data() may be null, so the empty case passes a string literal's address
    // with size 0, and the check must read nothing from it.
    const void* data = c.datagram.empty() ? static_cast<const void*>("") : c.datagram.data();
    EXPECT_EQ(IsAcceptedReply(data, c.datagram.size(), c.receiver), c.accepted) << c.what;
  }
}

// In the overload taking a family and a command, the caller chooses the command. Command 7 passes
// under the new family but fails under Old because the magic differs. A null pointer is rejected
// even with length 13.
TEST(ReplyAcceptance, ExplicitFamilyAndCommand) {
  const Bytes reply = Header(100, "searching..", 7);
  EXPECT_TRUE(IsAcceptedReply(reply.data(), reply.size(), ProtocolFamily::New, 7));
  EXPECT_FALSE(IsAcceptedReply(reply.data(), reply.size(), ProtocolFamily::Old, 7));
  EXPECT_FALSE(IsAcceptedReply(nullptr, 13, ProtocolFamily::New, 7));
}

// ReplyBlock holds the kind's fixed size. A 20-byte datagram is zero-padded to 348, a 700-byte one
// is cut to Old's 280, and a null, empty input gives 544 zeros for Extended.
TEST(ReplyBlock, HoldsExactlyTheKindsSize) {
  const Bytes datagram = Header(20, "searching..", 1);
  const ReplyBlock shortReply(ReplyKind::Primary, datagram.data(), datagram.size());
  Bytes expected(348, 0);
  std::copy(datagram.begin(), datagram.end(), expected.begin());
  EXPECT_EQ(shortReply.bytes(), expected);

  const Bytes longDatagram(700, 0x41);
  const ReplyBlock longReply(ReplyKind::Old, longDatagram.data(), longDatagram.size());
  EXPECT_EQ(longReply.bytes(), Bytes(280, 0x41));

  EXPECT_EQ(ReplyBlock(ReplyKind::Extended, nullptr, 0).bytes(), Bytes(544, 0));
}

}  // namespace
}  // namespace tessaly
