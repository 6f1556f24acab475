// A search's record of the devices found: which protocol found each, the
// numbering in the order found whoever found them, the duplicate rules
// across the reply kinds and the ONVIF search, a new search forgetting the
// last, and the bound with its count.
#include "discovery/search_record.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/discovery/reply_blocks.h"

namespace tessaly {
namespace {

using test_bytes::Bytes;
using namespace reply_blocks;

// Every helper feeds one shared SearchRecord in New layout, decoding with Latin-1. Each test calls
// Begin before giving it replies. A result holds a device only when it is newly listed.
class SearchRecordTest : public ::testing::Test {
 protected:
  std::optional<FoundDevice> Reply(ReplyKind kind, const Bytes& block) {
    // The ReplyBlock is built from the caller's block for this call only.
    return record.TakeReply(ReplyBlock(kind, block.data(), block.size()), latin1);
  }
  std::optional<FoundDevice> OnvifDevice(const std::string& ip) {
    const Bytes block = Onvif(ip);
    return record.TakeOnvifRecord(block.data(), block.size(), latin1);
  }
  SearchRecord record{ListLayout::New};
  Latin1Decoder latin1;
};

// One counter numbers devices from all three sources. Primary, then ONVIF, then Extended get "1",
// "2" and "3" in arrival order, and each device carries the id that Begin returned.
TEST_F(SearchRecordTest, DevicesAreNumberedInTheOrderFoundWhoeverFoundThem) {
  const int search = record.Begin();
  const auto a = Reply(ReplyKind::Primary, Primary("IPCAMERA", "10.0.0.1", 1));
  const auto b = OnvifDevice("10.0.0.2");
  const auto c = Reply(ReplyKind::Extended, Extended("10.0.0.3", "00:1A:2B:3C:4D:03"));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->row[kNewIndex], L"1");
  EXPECT_EQ(b->row[kNewIndex], L"2");
  EXPECT_EQ(c->row[kNewIndex], L"3");
  EXPECT_EQ(a->foundBy, FoundBy::kPrimary);
  EXPECT_EQ(b->foundBy, FoundBy::kOnvif);
  EXPECT_EQ(c->foundBy, FoundBy::kExtended);
  EXPECT_EQ(a->search, search);
  EXPECT_EQ(c->row[kNewIp], L"10.0.0.3");
}

// A device repeats if its IP text or its MAC text is already known. The Extended reply matches by
// MAC text, since Primary's bytes ending 0x5E read as "00:1A:2B:3C:4D:5E", even though its IP
// differs. ONVIF matches by address, and the last reply by IP despite another MAC.
TEST_F(SearchRecordTest, ADeviceAnsweringEveryWayIsFoundOnce) {
  record.Begin();
  ASSERT_TRUE(Reply(ReplyKind::Primary, Primary("IPCAMERA", "10.0.0.1", 0x5E)));
  EXPECT_FALSE(Reply(ReplyKind::Extended, Extended("10.0.0.9", "00:1A:2B:3C:4D:5E"))) << "same MAC text";
  EXPECT_FALSE(OnvifDevice("10.0.0.1")) << "same address";
  EXPECT_FALSE(Reply(ReplyKind::Primary, Primary("IPCAMERA", "10.0.0.1", 0x77))) << "same address, other MAC";
  EXPECT_EQ(record.found(), 1u);
}

// Begin returns a new id and forgets the known devices and the numbering, so the same reply is
// accepted again as "1".
TEST_F(SearchRecordTest, ANewSearchForgetsTheDevicesOfTheLast) {
  const int first = record.Begin();
  ASSERT_TRUE(Reply(ReplyKind::Primary, Primary("IPCAMERA", "10.0.0.1", 1)));
  const int second = record.Begin();
  EXPECT_NE(first, second);
  const auto again = Reply(ReplyKind::Primary, Primary("IPCAMERA", "10.0.0.1", 1));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->row[kNewIndex], L"1");
  EXPECT_EQ(again->search, second);
}

TEST_F(SearchRecordTest, DevicesBeyondTheBoundAreCountedUntilTheNextSearch) {
  record.Begin();
  for (std::size_t i = 0; i < kMaxListedDevices; ++i) {
    ASSERT_TRUE(OnvifDevice("10." + std::to_string(i >> 16 & 255) + "." + std::to_string(i >> 8 & 255) + "." +
                            std::to_string(i & 255)));
  }
  EXPECT_FALSE(Reply(ReplyKind::Primary, Primary("IPCAMERA", "192.168.1.10", 1)));
  EXPECT_FALSE(OnvifDevice("192.168.1.11"));
  EXPECT_FALSE(OnvifDevice("10.0.0.1")) << "a duplicate is no drop";
  EXPECT_EQ(record.dropped(), 2u);
  record.Begin();
  EXPECT_EQ(record.dropped(), 0u);
  EXPECT_TRUE(OnvifDevice("192.168.1.11"));
}

// In Old layout, rows have kOldColumnCount columns and only the address identifies a device. The
// same MAC at another IP is accepted, while the same IP with another MAC is refused.
TEST(SearchRecordOld, OldModeKnowsADeviceByItsAddressOnly) {
  SearchRecord record(ListLayout::Old);
  Latin1Decoder latin1;
  record.Begin();
  auto old = [&](const char* ip, std::uint8_t macLast) {
    const Bytes b = Old("DVR", ip, macLast);
    return record.TakeReply(ReplyBlock(ReplyKind::Old, b.data(), b.size()), latin1);
  };
  const auto first = old("10.0.0.1", 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->foundBy, FoundBy::kOld);
  EXPECT_EQ(first->row.size(), kOldColumnCount);
  EXPECT_TRUE(old("10.0.0.2", 1)) << "same MAC, other address";
  EXPECT_FALSE(old("10.0.0.1", 2));
}

}  // namespace
}  // namespace tessaly
