// The search mode end to end: Account.ini decides the mode at start, the NEW
// button writes the other mode and starts a fresh instance through the shell
// (the first one ends with 0), and the hidden mode combo box restarts with
// the process's own command line, so a "-Soft" tail survives it but not NEW.
// Network: networks/discovery.json.
#include "tests/e2e/discovery_network.h"
#include "tests/e2e/e2e_fixture_win.h"

namespace tessaly::e2e {
namespace {

constexpr UINT kExternalClose = 6024;
constexpr DWORD kStaysOpenMs = 1500;

class ModeSwitchTest : public E2eTest {
 protected:
  // The first instance has ended with 0; takes over the one it started.
  void AdoptRestartedInstance() {
    const DWORD first = process->pid();
    ASSERT_TRUE(process->WaitForExit(kExitTimeoutMs)) << "the first instance did not end";
    EXPECT_EQ(process->ExitCode(), 0u);
    const DWORD next = WaitForOtherInstance(first, kStartTimeoutMs);
    ASSERT_NE(next, 0u) << "no new instance started";
    ASSERT_NO_FATAL_FAILURE(Adopt(next));
  }
  void ExpectOldMode() const {
    EXPECT_EQ(List().Headings(), kOldHeadings);
    EXPECT_EQ(window->ComboSelection(IDC_SEARCH_TYPE), 0);
    EXPECT_EQ(window->ToolTip(IDC_NEW), L"New");
    EXPECT_FALSE(window->Visible(IDC_TAB_MODIFY));
    EXPECT_TRUE(window->Visible(IDC_OLD_MODIFY));
    EXPECT_FALSE(window->Visible(IDC_DNS));
    EXPECT_TRUE(window->Visible(IDC_GATEWAY));
  }
  // New layout; `selection` is what the hidden combo box shows.
  void ExpectNewMode(int selection) const {
    EXPECT_EQ(List().Headings(), kNewHeadings);
    EXPECT_EQ(window->ComboSelection(IDC_SEARCH_TYPE), selection);
    EXPECT_EQ(window->ToolTip(IDC_NEW), L"Old");
    EXPECT_TRUE(window->Visible(IDC_TAB_MODIFY));
    EXPECT_FALSE(window->Visible(IDC_OLD_MODIFY));
    EXPECT_TRUE(window->Visible(IDC_DNS));
  }
};

TEST_F(ModeSwitchTest, NoAccountIniRunsOldAndNewSwitchesToNew) {
  ASSERT_NO_FATAL_FAILURE(Start(std::nullopt));
  ExpectOldMode();
  EXPECT_FALSE(workspace.StoredSearchType().has_value());

  window->Command(IDC_NEW);
  ASSERT_NO_FATAL_FAILURE(AdoptRestartedInstance());
  EXPECT_EQ(workspace.StoredSearchType(), std::optional<std::wstring>(L"1"));
  ExpectNewMode(1);
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit());
}

TEST_F(ModeSwitchTest, TypeSevenRunsAsNewWithoutComboSelectionAndNewWritesZero) {
  ASSERT_NO_FATAL_FAILURE(Start(std::string("[SEARCHTYPE]\r\nTYPE=7\r\n")));
  ExpectNewMode(CB_ERR);
  // Both New requests go out and both receivers run.
  PressSearch();
  ASSERT_TRUE(WaitForRows(kNewRowsBeforeLate));
  ASSERT_TRUE(WaitForSearchEnd());
  EXPECT_GE(RowWhere(kIp, L"192.168.1.200"), 0) << "no extended-only device: the extended search did not run";

  window->Command(IDC_NEW);
  ASSERT_NO_FATAL_FAILURE(AdoptRestartedInstance());
  EXPECT_EQ(workspace.StoredSearchType(), std::optional<std::wstring>(L"0"));
  ExpectOldMode();
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit());
}

TEST_F(ModeSwitchTest, ComboRestartKeepsTheSoftTail) {
  ASSERT_NO_FATAL_FAILURE(Start(kOldModeIni, L"-Soft"));
  window->PickComboItem(IDC_SEARCH_TYPE, 1);
  ASSERT_NO_FATAL_FAILURE(AdoptRestartedInstance());
  EXPECT_EQ(workspace.StoredSearchType(), std::optional<std::wstring>(L"1"));
  ExpectNewMode(1);
  window->Post(kExternalClose);
  ASSERT_TRUE(process->WaitForExit(kExitTimeoutMs)) << "the restarted instance lost -Soft";
}

TEST_F(ModeSwitchTest, NewButtonRestartLosesTheSoftTail) {
  ASSERT_NO_FATAL_FAILURE(Start(kOldModeIni, L"-Soft"));
  window->Command(IDC_NEW);
  ASSERT_NO_FATAL_FAILURE(AdoptRestartedInstance());
  ExpectNewMode(1);
  window->Post(kExternalClose);
  EXPECT_FALSE(process->WaitForExit(kStaysOpenMs)) << "message 6024 closed an instance started without -Soft";
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit());
}

}  // namespace
}  // namespace tessaly::e2e
