// A reply longer than the receive block costs only itself: the socket it
// arrived on goes on receiving, so the replies after it on that interface
// are listed, search after search. Network: networks/oversize.json.
#include <algorithm>

#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

constexpr int kIpColumn = 4;
// Every reply of the network is due within 0.7 s of a search; the list is
// read well after that.
constexpr DWORD kAllRepliesDueMs = 2500;

class OversizeTest : public E2eTest {
 protected:
  // Searches, waits until every reply is due, and returns the listed IPs.
  std::vector<std::wstring> SearchOnce() {
    PressSearch();
    const double start = NowMs();
    WaitUntil([&] { return NowMs() - start >= kAllRepliesDueMs; }, kAllRepliesDueMs + 1000, 50);
    WaitForQuietList(300);
    EXPECT_TRUE(WaitForSearchEnd());
    std::vector<std::wstring> ips;
    for (const auto& row : List().Rows()) ips.push_back(row[kIpColumn]);
    std::sort(ips.begin(), ips.end());
    return ips;
  }
};

TEST_F(OversizeTest, OversizeReplyIsDroppedAndItsSocketGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  // 192.168.1.12 answers with 600 bytes at 0.3 s and is not listed;
  // 192.168.1.13 answers on the same interface at 0.7 s and is.
  const std::vector<std::wstring> expected = {L"10.0.0.10", L"192.168.1.10", L"192.168.1.11", L"192.168.1.13"};
  EXPECT_EQ(SearchOnce(), expected);
  EXPECT_EQ(SearchOnce(), expected);
}

}  // namespace
}  // namespace tessaly::e2e
