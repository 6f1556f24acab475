// The receivers and the device list against broken and hostile networks,
// under Wine on the test network (tools/wine-in-netns --lan): a receiver
// that fails still marks itself done and one that hangs cannot hang the
// close; an oversize datagram costs only itself; a flood of distinct
// devices is listed in slices that leave the window free between them, up
// to the list's bound, with what does not fit counted.
#include <winsock2.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/orvik_dlg_win.h"
#include "app/search_mode_win.h"
#include "discovery/device_rows.h"
#include "res/resource.h"
#include "tests/common/message_pump_win.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class ReceiverDlg : public COrvikDlg {
 public:
  std::function<QueuedReply(const std::uint8_t*, std::size_t)> copy;
  QueuedReply CopyReply(const std::uint8_t* buffer, std::size_t size) override {
    return copy ? copy(buffer, size) : COrvikDlg::CopyReply(buffer, size);
  }
  void OnOK() override {}  // Enter would broadcast a search
};

// A primary search reply (348 bytes) of an IPCAMERA at `ip` with MAC
// 00:1A:xx:xx:xx:xx made from `n`.
Bytes PrimaryReply(const std::string& ip, std::uint32_t n) {
  Bytes b(348, 0);
  std::memcpy(b.data(), "searching..", 11);
  b[12] = 1;
  std::memcpy(b.data() + 13, "IPCAMERA", 8);
  const std::uint8_t mac[6] = {0x00, 0x1A, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  std::memcpy(b.data() + 23, mac, 6);
  std::memcpy(b.data() + 30, ip.data(), ip.size());
  return b;
}

std::string FloodIp(std::uint32_t n) {
  return "10." + std::to_string(n >> 16 & 255) + "." + std::to_string(n >> 8 & 255) + "." + std::to_string(n & 255);
}

class ReceiversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::WritePrivateProfileStringW(L"SEARCHTYPE", L"TYPE", L"1", AccountIniPath().c_str());
    ASSERT_TRUE(dialog.Create(IDD_MAIN, nullptr));
  }
  void TearDown() override {
    if (dialog.m_hWnd != nullptr) ::DestroyWindow(dialog.m_hWnd);
    ::DeleteFileW(AccountIniPath().c_str());
    if (sender != INVALID_SOCKET) ::closesocket(sender);
  }
  // Opens the primary interface socket, as a search does, and returns where
  // it listens.
  sockaddr_in OpenPrimarySocket() {
    dialog.RefreshSockets(dialog.m_sockList);
    sockaddr_in bound{};
    int length = sizeof bound;
    EXPECT_EQ(dialog.m_sockList.size(), 1u) << "run through tools/wine-in-netns --lan (ctest does)";
    if (!dialog.m_sockList.empty()) {
      ::getsockname(dialog.m_sockList.front().sock, reinterpret_cast<sockaddr*>(&bound), &length);
    }
    return bound;
  }
  void SendTo(const sockaddr_in& target, const Bytes& datagram) {
    if (sender == INVALID_SOCKET) sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    ::sendto(sender, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()), 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);
  }
  int Rows() const { return dialog.m_listDevices.GetItemCount(); }
  void QueueReplies(std::uint32_t first, std::uint32_t count) {
    ScopedLock hold(dialog.m_csReplies);
    for (std::uint32_t n = first; n < first + count; ++n) {
      const Bytes reply = PrimaryReply(FloodIp(n), n);
      QueuedReply block(new std::uint8_t[reply.size()]);
      std::memcpy(block.get(), reply.data(), reply.size());
      dialog.m_replyQueue.Push(std::move(block));
    }
  }

  ReceiverDlg dialog;
  SOCKET sender = INVALID_SOCKET;
};

TEST_F(ReceiversTest, ReceiverThatThrowsStillMarksItselfDoneAndTheCloseGoesOn) {
  dialog.copy = [](const std::uint8_t*, std::size_t) -> QueuedReply { throw std::bad_alloc(); };
  const sockaddr_in target = OpenPrimarySocket();
  SendTo(target, PrimaryReply("192.0.2.20", 1));
  PumpUntil([&] { return dialog.m_bReceiverDone.load() == 1; }, 5000);
  EXPECT_EQ(dialog.m_bReceiverDone.load(), 1) << "the receiver ended without marking itself done";
  dialog.StopReceivers();
  EXPECT_EQ(dialog.stopWorkRuns(), 1);
  ASSERT_EQ(dialog.m_sockList.size(), 1u);
  EXPECT_EQ(dialog.m_sockList.front().sock, INVALID_SOCKET) << "the close went on to the sockets";
}

TEST_F(ReceiversTest, ReceiverThatHangsCannotHangTheClose) {
  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> entered{false};
  dialog.copy = [&](const std::uint8_t* buffer, std::size_t size) {
    entered = true;
    ::WaitForSingleObject(release, 30000);
    return QueuedReply(new std::uint8_t[size]);
  };
  const sockaddr_in target = OpenPrimarySocket();
  SendTo(target, PrimaryReply("192.0.2.20", 1));
  PumpUntil([&] { return entered.load(); }, 5000);
  ASSERT_TRUE(entered.load());
  const DWORD start = ::GetTickCount();
  dialog.StopReceivers();
  const DWORD took = ::GetTickCount() - start;
  EXPECT_LT(took, 15000u) << "the close waited for the receiver without bound";
  EXPECT_EQ(dialog.stopWorkRuns(), 1);
  ::SetEvent(release);
  PumpUntil([&] { return dialog.m_bReceiverDone.load() == 1; }, 5000);
  EXPECT_EQ(dialog.m_bReceiverDone.load(), 1);
  ::CloseHandle(release);
}

TEST_F(ReceiversTest, OversizeDatagramCostsOnlyItselfNotTheSocket) {
  const sockaddr_in target = OpenPrimarySocket();
  Bytes giant = PrimaryReply("192.0.2.30", 30);
  giant.resize(600);
  SendTo(target, giant);
  SendTo(target, PrimaryReply("192.0.2.31", 31));
  PumpUntil([&] { return Rows() >= 1; }, 10000);
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(dialog.m_listDevices.GetItemText(0, tessaly::kNewIp), L"192.0.2.31");
  ASSERT_EQ(dialog.m_sockList.size(), 1u);
  EXPECT_NE(dialog.m_sockList.front().sock, INVALID_SOCKET);
}

TEST_F(ReceiversTest, FloodIsListedInSlicesUpToTheBoundAndTheRestIsCounted) {
  const std::uint32_t limit = static_cast<std::uint32_t>(tessaly::kMaxListedDevices);
  ASSERT_EQ(tessaly::kMaxQueuedReplies, tessaly::kMaxListedDevices);
  // More than a queue holds: the surplus is dropped at the queue.
  QueueReplies(0, limit + 30);
  EXPECT_EQ(dialog.droppedReplies(), 30u);
  dialog.SendMessage(WM_SEARCH_REPLY, 1, 0);
  const int afterOneMessage = Rows();
  EXPECT_GT(afterOneMessage, 0);
  EXPECT_LT(afterOneMessage, static_cast<int>(limit)) << "one message took the whole flood";
  PumpUntil([&] { return Rows() >= static_cast<int>(limit); }, 300000);
  ASSERT_EQ(Rows(), static_cast<int>(limit));
  EXPECT_EQ(dialog.m_listDevices.GetItemText(static_cast<int>(limit) - 1, tessaly::kNewIndex), std::to_wstring(limit));

  // The list is full: new devices are counted, duplicates are not.
  QueueReplies(limit, 40);
  QueueReplies(0, 10);
  dialog.SendMessage(WM_SEARCH_REPLY, 1, 0);
  PumpUntil([&] {
    ScopedLock hold(dialog.m_csReplies);
    return dialog.m_replyQueue.empty();
  }, 20000);
  EXPECT_EQ(Rows(), static_cast<int>(limit));
  EXPECT_EQ(dialog.droppedDevices(), 40u);
}

}  // namespace
