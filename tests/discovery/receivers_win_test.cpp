// The search engine's receivers against broken and hostile networks, under
// Wine on the test network (tools/wine-in-netns --lan), with a sink that
// records or misbehaves: a sink that throws still leaves the receiver marked
// done and the stop goes on; one that hangs cannot hang the stop; an
// oversize datagram costs only itself. And the window's side of a flood:
// found devices are listed in slices that leave the window free between
// them, up to its queue's bound, with what does not fit counted.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "app/orvik_dlg_win.h"
#include "app/search_mode_win.h"
#include "discovery/device_rows.h"
#include "discovery/search_engine_win.h"
#include "res/resource.h"
#include "tests/common/message_pump_win.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A primary search reply (348 bytes) of an IPCAMERA at `ip` with MAC
// 00:1A:xx:xx:xx:xx made from `n`.
Bytes PrimaryReply(const std::string& ip, std::uint32_t n) {
  Bytes b(348, 0);
  std::memcpy(b.data(), "searching..", 11);
  b[12] = 1;
  std::memcpy(b.data() + 13, "IPCAMERA", 8);
  const std::uint8_t mac[6] = {0x00,
                               0x1A,
                               static_cast<std::uint8_t>(n >> 24),
                               static_cast<std::uint8_t>(n >> 16),
                               static_cast<std::uint8_t>(n >> 8),
                               static_cast<std::uint8_t>(n)};
  std::memcpy(b.data() + 23, mac, 6);
  std::memcpy(b.data() + 30, ip.data(), ip.size());
  return b;
}

std::string FloodIp(std::uint32_t n) {
  return "10." + std::to_string(n >> 16 & 255) + "." + std::to_string(n >> 8 & 255) + "." + std::to_string(n & 255);
}

// Records what the engine reports; `onFound` runs first, on the engine's thread.
class RecordingSink : public tessaly::SearchSink {
 public:
  void DeviceFound(tessaly::FoundDevice device) override {
    if (onFound) onFound();
    std::lock_guard<std::mutex> lock(m_lock);
    found.push_back(std::move(device));
  }
  void SearchEnded(int) override {}
  std::vector<tessaly::FoundDevice> Found() {
    std::lock_guard<std::mutex> lock(m_lock);
    return found;
  }
  std::function<void()> onFound;

 private:
  std::mutex m_lock;
  std::vector<tessaly::FoundDevice> found;
};

class ReceiversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<SearchEngine>(tessaly::ProtocolFamily::New, sink);
    ASSERT_TRUE(engine->StartReceivers());
  }
  void TearDown() override {
    engine.reset();
    if (sender != INVALID_SOCKET) ::closesocket(sender);
  }
  // Opens the primary interface socket, as a search does, and returns where
  // it listens.
  sockaddr_in OpenPrimarySocket() {
    engine->primarySockets()->RefreshSockets();
    const auto entries = engine->primarySockets()->Entries();
    EXPECT_EQ(entries.size(), 1u) << "run through tools/wine-in-netns --lan (ctest does)";
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (!entries.empty()) {
      target.sin_addr.s_addr = ::htonl(entries.front().address);
      target.sin_port = ::htons(entries.front().port);
    }
    return target;
  }
  void SendTo(const sockaddr_in& target, const Bytes& datagram) {
    if (sender == INVALID_SOCKET) sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    ::sendto(sender, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()), 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);
  }
  bool PrimarySocketLive() {
    const auto entries = engine->primarySockets()->Entries();
    return entries.size() == 1 && entries.front().live;
  }

  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::unique_ptr<SearchEngine> engine;
  SOCKET sender = INVALID_SOCKET;
};

TEST_F(ReceiversTest, ReceiverWhoseSinkThrowsStillMarksItselfDoneAndTheStopGoesOn) {
  sink->onFound = [] { throw std::bad_alloc(); };
  engine->Search();
  const sockaddr_in target = OpenPrimarySocket();
  SendTo(target, PrimaryReply("192.0.2.20", 1));
  PumpUntil([&] { return engine->receiverDone(false); }, 5000);
  EXPECT_TRUE(engine->receiverDone(false)) << "the receiver ended without marking itself done";
  engine->StopReceivers();
  EXPECT_EQ(engine->stopWorkRuns(), 1);
  EXPECT_FALSE(PrimarySocketLive()) << "the stop went on to the sockets";
}

TEST_F(ReceiversTest, ReceiverThatHangsCannotHangTheStop) {
  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> entered{false};
  sink->onFound = [&] {
    entered = true;
    ::WaitForSingleObject(release, 30000);
  };
  engine->Search();
  const sockaddr_in target = OpenPrimarySocket();
  SendTo(target, PrimaryReply("192.0.2.20", 1));
  PumpUntil([&] { return entered.load(); }, 5000);
  ASSERT_TRUE(entered.load());
  const DWORD start = ::GetTickCount();
  engine->StopReceivers();
  const DWORD took = ::GetTickCount() - start;
  EXPECT_LT(took, 15000u) << "the stop waited for the receiver without bound";
  EXPECT_EQ(engine->stopWorkRuns(), 1);
  ::SetEvent(release);
  PumpUntil([&] { return engine->receiverDone(false); }, 5000);
  EXPECT_TRUE(engine->receiverDone(false));
  EXPECT_TRUE(PrimarySocketLive()) << "the sockets stay with the receiver that did not end in time";
  ::CloseHandle(release);
}

TEST_F(ReceiversTest, OversizeDatagramCostsOnlyItselfNotTheSocket) {
  engine->Search();
  const sockaddr_in target = OpenPrimarySocket();
  Bytes giant = PrimaryReply("192.0.2.30", 30);
  giant.resize(600);
  SendTo(target, giant);
  SendTo(target, PrimaryReply("192.0.2.31", 31));
  PumpUntil([&] { return !sink->Found().empty(); }, 10000);
  const std::vector<tessaly::FoundDevice> found = sink->Found();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].row[tessaly::kNewIp], L"192.0.2.31");
  EXPECT_EQ(found[0].foundBy, tessaly::FoundBy::kPrimary);
  EXPECT_TRUE(PrimarySocketLive());
}

class WindowFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::WritePrivateProfileStringW(L"SEARCHTYPE", L"TYPE", L"1", AccountIniPath().c_str());
    ASSERT_TRUE(dialog.Create(IDD_MAIN, nullptr));
  }
  void TearDown() override {
    if (dialog.m_hWnd != nullptr) ::DestroyWindow(dialog.m_hWnd);
    ::DeleteFileW(AccountIniPath().c_str());
  }
  int Rows() const { return dialog.m_listDevices.GetItemCount(); }
  // Hands the window `count` devices of its current search, as the engine
  // would (numbered by the engine; the list numbers them again).
  void Report(std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t n = first; n < first + count; ++n) {
      tessaly::RowTexts row(tessaly::kNewColumnCount);
      row[tessaly::kNewIndex] = L"engine's number";
      const std::string ip = FloodIp(n);
      row[tessaly::kNewIp] = std::wstring(ip.begin(), ip.end());
      dialog.m_searchSink->DeviceFound(tessaly::FoundDevice{dialog.m_nSearchId, tessaly::FoundBy::kPrimary, row});
    }
  }

  class QuietDlg : public COrvikDlg {
    void OnOK() override {}  // Enter would broadcast a search
  } dialog;
};

TEST_F(WindowFloodTest, FloodIsListedInSlicesUpToTheQueuesBoundAndTheRestIsCounted) {
  const std::uint32_t limit = static_cast<std::uint32_t>(tessaly::kMaxQueuedReplies);
  ASSERT_EQ(tessaly::kMaxQueuedReplies, tessaly::kMaxListedDevices);
  // More than a queue holds: the surplus is dropped at the queue.
  Report(0, limit + 30);
  EXPECT_EQ(dialog.droppedReplies(), 30u);
  dialog.SendMessage(WM_SEARCH_REPLY, 1, 0);
  const int afterOneMessage = Rows();
  EXPECT_GT(afterOneMessage, 0);
  EXPECT_LT(afterOneMessage, static_cast<int>(limit)) << "one message took the whole flood";
  PumpUntil([&] { return Rows() >= static_cast<int>(limit); }, 300000);
  ASSERT_EQ(Rows(), static_cast<int>(limit));
  EXPECT_EQ(dialog.m_listDevices.GetItemText(static_cast<int>(limit) - 1, tessaly::kNewIndex), std::to_wstring(limit));
}

TEST_F(WindowFloodTest, DevicesOfAnEarlierSearchStillOnTheirWayAreNotListed) {
  Report(0, 3);
  ++dialog.m_nSearchId;  // as a new search does
  Report(3, 2);
  PumpUntil([&] { return Rows() >= 2; }, 5000);
  PumpPending();
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(dialog.m_listDevices.GetItemText(0, tessaly::kNewIp), L"10.0.0.3");
  EXPECT_EQ(dialog.m_listDevices.GetItemText(0, tessaly::kNewIndex), L"1");
}

}  // namespace
