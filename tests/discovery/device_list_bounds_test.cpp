// The parts of the device list that keep a hostile network in check: the
// bounded reply queue with its one outstanding wake-up, the receive errors
// that cost one datagram rather than the socket, the column index behind
// the duplicate rule, and the web address a double click may open.
#include <gtest/gtest.h>

#include <string>

#include "discovery/column_text_index.h"
#include "discovery/device_web_address.h"
#include "discovery/receive_error.h"
#include "discovery/reply_queue.h"

namespace tessaly {
namespace {

// A found device known by its number in column 0.
FoundDevice Device(int number) { return FoundDevice{1, FoundBy::kPrimary, {std::to_wstring(number)}}; }

// The number of the device Take returned, or 0 for none.
int Number(const std::optional<FoundDevice>& device) { return device ? std::stoi(device->row[0]) : 0; }

// The first push into an empty queue with nothing outstanding answers kWake. Later pushes answer
// kQueued while that wake-up is outstanding. A Take that returns a device does not end the
// wake-up; only a Take that finds the queue empty does.
TEST(ReplyQueue, OneWakeUpUntilTheWindowEmptiedTheQueue) {
  ReplyQueue queue(10);
  EXPECT_EQ(queue.Push(Device(1)), ReplyQueue::Pushed::kWake);
  EXPECT_EQ(queue.Push(Device(2)), ReplyQueue::Pushed::kQueued);
  EXPECT_FALSE(queue.NeedsWake()) << "a wake-up is outstanding";
  EXPECT_EQ(Number(queue.Take()), 1);
  // Device 2 is still queued after device 1 was taken, so the wake-up raised by device 1 also
  // covers device 3.
  EXPECT_EQ(queue.Push(Device(3)), ReplyQueue::Pushed::kQueued) << "devices remain: the window comes back itself";
  EXPECT_EQ(Number(queue.Take()), 2);
  EXPECT_EQ(Number(queue.Take()), 3);
  // Number maps an empty optional to 0, so this is the empty Take. Only this empty Take clears the
  // outstanding wake-up, which is why device 4 answers kWake.
  EXPECT_EQ(Number(queue.Take()), 0);
  EXPECT_EQ(queue.Push(Device(4)), ReplyQueue::Pushed::kWake) << "an empty take ends the wake-up";
}

// After WakeLost, with device 1 still queued, the next NeedsWake answers true. That answer itself
// counts as the new outstanding wake-up, so the second call answers false.
TEST(ReplyQueue, LostWakeUpIsPromisedAgainByTheIdleCheck) {
  ReplyQueue queue(10);
  EXPECT_FALSE(queue.NeedsWake()) << "nothing queued";
  ASSERT_EQ(queue.Push(Device(1)), ReplyQueue::Pushed::kWake);
  queue.WakeLost();
  EXPECT_TRUE(queue.NeedsWake());
  EXPECT_FALSE(queue.NeedsWake());
}

// With a bound of 2, pushes 3 and 4 are refused with kDropped and counted, and the size stays 2.
// Taking one device frees a slot for device 5. Clear empties the queue, zeroes the drop count and
// ends the outstanding wake-up, so device 6 answers kWake.
TEST(ReplyQueue, FullQueueDropsAndCountsUntilCleared) {
  ReplyQueue queue(2);
  queue.Push(Device(1));
  queue.Push(Device(2));
  EXPECT_EQ(queue.Push(Device(3)), ReplyQueue::Pushed::kDropped);
  EXPECT_EQ(queue.Push(Device(4)), ReplyQueue::Pushed::kDropped);
  EXPECT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue.dropped(), 2u);
  EXPECT_EQ(Number(queue.Take()), 1);
  // The answer is kQueued, not kWake, because the Take returned a device and so did not end device
  // 1's wake-up.
  EXPECT_EQ(queue.Push(Device(5)), ReplyQueue::Pushed::kQueued);
  queue.Clear();
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.dropped(), 0u);
  EXPECT_EQ(queue.Push(Device(6)), ReplyQueue::Pushed::kWake);
}

// Every code other than the two listed, 0 included, gives up the socket rather than a single
// datagram.
TEST(ReceiveErrors, OnlyTheTwoDatagramErrorsKeepTheSocket) {
  EXPECT_EQ(ActionForReceiveError(10040), ReceiveErrorAction::kDropDatagram);  // WSAEMSGSIZE
  EXPECT_EQ(ActionForReceiveError(10054), ReceiveErrorAction::kDropDatagram);  // WSAECONNRESET
  for (int other : {0, 10004, 10038, 10050, 10052, 10057, 10093}) {
    EXPECT_EQ(ActionForReceiveError(other), ReceiveErrorAction::kRetireSocket) << other;
  }
}

// The index keeps the texts of columns 1 and 3 only. A row too short to have an indexed column
// adds nothing for that column. Holds matches only exact texts in indexed columns.
TEST(ColumnTextIndex, HoldsTheIndexedColumnsOfEveryRowUntilCleared) {
  ColumnTextIndex index;
  index.SetColumns({1, 3});
  index.Add({L"a", L"10.0.0.1", L"x", L"mac"});
  index.Add({L"b", L"10.0.0.2"});  // no column 3
  EXPECT_TRUE(index.Holds(1, L"10.0.0.1"));
  EXPECT_TRUE(index.Holds(1, L"10.0.0.2"));
  EXPECT_TRUE(index.Holds(3, L"mac"));
  EXPECT_FALSE(index.Holds(3, L"")) << "a missing column is not an empty text";
  EXPECT_FALSE(index.Holds(1, L"10.0.0.3"));
  EXPECT_FALSE(index.Holds(0, L"a")) << "column 0 is not indexed";
  EXPECT_FALSE(index.Holds(1, L"10.0.0.1 ")) << "exact texts only";
  // rowCount counts every added row, the short one included.
  EXPECT_EQ(index.rowCount(), 2u);
  index.Clear();
  EXPECT_FALSE(index.Holds(1, L"10.0.0.1"));
  EXPECT_EQ(index.rowCount(), 0u);
  index.Add({L"c", L"10.0.0.9"});
  EXPECT_TRUE(index.Holds(1, L"10.0.0.9")) << "the columns stay indexed after a clear";
}

TEST(DeviceWebAddress, OnlyADottedAddressAndAPortNumber) {
  const struct {
    const wchar_t* ip;
    const wchar_t* port;
    const wchar_t* address;  // null: opens nothing
  } cases[] = {
      {L"192.168.0.5", L"80", L"http://192.168.0.5:80"},
      {L"10.0.0.1", L"65535", L"http://10.0.0.1:65535"},
      {L"010.001.000.255", L"080", L"http://10.1.0.255:80"},
      {L"0.0.0.0", L"1", L"http://0.0.0.0:1"},
      {L"192.168.0.256", L"80", nullptr},
      {L"192.168.0", L"80", nullptr},
      {L"192.168.0.5.6", L"80", nullptr},
      {L"192.168.0.5 ", L"80", nullptr},
      {L" 192.168.0.5", L"80", nullptr},
      {L"192.168.0.5", L"80/../x", nullptr},
      {L"192.168.0.5", L"0", nullptr},
      {L"192.168.0.5", L"65536", nullptr},
      {L"192.168.0.5", L"-80", nullptr},
      {L"192.168.0.5", L"", nullptr},
      {L"192.168.0.5", L"000080", nullptr},
      {L"1921.168.0.5", L"80", nullptr},
      {L"192..0.5", L"80", nullptr},
      {L"evil.example@192.168.0.5", L"80", nullptr},
      {L"C:\\Windows\\notepad.exe", L"80", nullptr},
      {L"file:///c:/x", L"80", nullptr},
      {L"192.168.0.5\x0661", L"80", nullptr},
      {L"", L"", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::wstring> address = DeviceWebAddress(c.ip, c.port);
    if (c.address == nullptr) {
      EXPECT_FALSE(address.has_value()) << c.ip << " " << c.port;
    } else {
      // value_or puts "(nothing)" in a failure message when a valid case yields no address.
      EXPECT_EQ(address.value_or(L"(nothing)"), c.address);
    }
  }
}

}  // namespace
}  // namespace tessaly
