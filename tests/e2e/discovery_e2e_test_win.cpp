// Discovery end to end: the real program under Wine searches the simulated
// network of networks/discovery.json and lists what answers, in New and in
// Old mode; Cancel ends the wait dialog while replies keep arriving.
#include <atomic>
#include <thread>

#include "tests/e2e/discovery_network.h"
#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

// Row count after which no further reply is due: Late Camera answers at
// 2.5 s, the duplicate MAC at 0.4 s.
constexpr DWORD kQuietMs = 800;

std::string Describe(const std::vector<std::string>& differences) {
  std::string text;
  for (const std::string& d : differences) text += "\n  " + d;
  return text;
}

class DiscoveryTest : public E2eTest {};

TEST_F(DiscoveryTest, NewModeListsEachDeviceOnceWithItsTexts) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  EXPECT_EQ(List().Headings(), kNewHeadings);
  EXPECT_EQ(List().RowCount(), 0);

  PressSearch();
  ASSERT_TRUE(WaitForRows(static_cast<int>(kNewRows.size()))) << "rows: " << List().RowCount();
  WaitForQuietList(kQuietMs);

  const auto rows = List().Rows();
  std::vector<std::string> differences = CompareRows(kNewRows, rows, kMac);
  EXPECT_TRUE(differences.empty()) << Describe(differences);
  // Rows are numbered in the order they were added.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][kIndex], std::to_wstring(i + 1));
}

TEST_F(DiscoveryTest, SecondSearchEmptiesTheListAndFindsTheSameDevices) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  PressSearch();
  ASSERT_TRUE(WaitForRows(static_cast<int>(kNewRows.size())));
  WaitForQuietList(kQuietMs);
  ASSERT_TRUE(WaitForSearchEnd());

  PressSearch();
  // The list is emptied at once, then fills again.
  EXPECT_TRUE(WaitUntil([&] { return List().RowCount() < static_cast<int>(kNewRows.size()); }, kSearchTimeoutMs, 5));
  ASSERT_TRUE(WaitForRows(static_cast<int>(kNewRows.size())));
  WaitForQuietList(kQuietMs);
  std::vector<std::string> differences = CompareRows(kNewRows, List().Rows(), kMac);
  EXPECT_TRUE(differences.empty()) << Describe(differences);
}

TEST_F(DiscoveryTest, OldModeListsOnlyOldDevicesInNineColumns) {
  ASSERT_NO_FATAL_FAILURE(Start(std::nullopt));
  EXPECT_EQ(List().Headings(), kOldHeadings);

  PressSearch();
  ASSERT_TRUE(WaitForRows(static_cast<int>(kOldRows.size())));
  // New-family devices answer within 0.4 s if they answered at all.
  WaitForQuietList(kQuietMs);
  std::vector<std::string> differences = CompareRows(kOldRows, List().Rows(), kOldMac);
  EXPECT_TRUE(differences.empty()) << Describe(differences);
}

// Watches for the wait dialog from its creation on (it may show only for a
// moment when the ONVIF search ends at once) and presses its Cancel button
// as soon as it is seen.
class WaitDialogWatch {
 public:
  explicit WaitDialogWatch(const TessalyWindow& window) : m_window(window), m_thread([this] { Run(); }) {}
  ~WaitDialogWatch() {
    m_stop = true;
    m_thread.join();
  }
  bool seen() const { return m_seenAt.load() > 0; }
  double goneAt() const { return m_goneAt.load(); }

 private:
  void Run() {
    HWND dialog = nullptr;
    while (!m_stop) {
      if (dialog == nullptr) {
        for (HWND w : DialogWindowsOf(ProcessOf(m_window.handle()))) {
          if (w != m_window.handle() && ::GetDlgItem(w, IDC_WAIT_CANCEL) != nullptr) dialog = w;
        }
        if (dialog != nullptr) {
          m_seenAt = NowMs();
          TessalyWindow::CancelWaitDialog(dialog);
        }
      } else if (!::IsWindow(dialog)) {
        m_goneAt = NowMs();
        return;
      }
      ::Sleep(1);
    }
  }
  static DWORD ProcessOf(HWND window) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    return pid;
  }
  const TessalyWindow& m_window;
  std::atomic<bool> m_stop{false};
  std::atomic<double> m_seenAt{0};
  std::atomic<double> m_goneAt{0};
  std::thread m_thread;
};

TEST_F(DiscoveryTest, WaitDialogComesAndGoesWhileRepliesKeepArriving) {
  ASSERT_NO_FATAL_FAILURE(Start(kNewModeIni));
  double lateRowAt = 0;
  {
    WaitDialogWatch watch(*window);
    PressSearch();
    ASSERT_TRUE(WaitUntil([&] { return watch.goneAt() > 0; }, kSearchTimeoutMs)) << "seen: " << watch.seen();
    // Replies that arrived meanwhile are listed once the wait ends; the late
    // device answers after it.
    ASSERT_TRUE(WaitForRows(kNewRowsBeforeLate));
    EXPECT_LT(RowWhere(kIp, kLateDeviceIp), 0) << "the late reply came before the wait ended";
    ASSERT_TRUE(WaitUntil([&] { return RowWhere(kIp, kLateDeviceIp) >= 0; }, kSearchTimeoutMs));
    lateRowAt = NowMs();
    EXPECT_GT(lateRowAt, watch.goneAt());
  }
  EXPECT_EQ(WaitForQuietList(kQuietMs), static_cast<int>(kNewRows.size()));
}

}  // namespace
}  // namespace tessaly::e2e
