// The main window run modally, driven by posted input: Enter starts a search
// from an edit, an address field or the list; Escape does nothing; every
// closing path stops the receivers exactly once.
#include <atomic>
#include <thread>

#include "spine_fixture.h"

namespace {

class ModalProbe : public ProbeDlg {
 public:
  BOOL OnInitDialog() override {
    BOOL result = ProbeDlg::OnInitDialog();
    ready = m_hWnd;
    return result;
  }
  std::atomic<HWND> ready{nullptr};
};

// Runs `script` on another thread once the window is up, while the test
// thread runs the modal loop.
INT_PTR RunModal(ModalProbe& dialog, void (*script)(ModalProbe&)) {
  std::thread driver([&dialog, script] {
    for (int i = 0; i < 500 && dialog.ready.load() == nullptr; ++i) ::Sleep(10);
    if (dialog.ready.load() != nullptr) script(dialog);
  });
  INT_PTR result = dialog.DoModal();
  driver.join();
  return result;
}

void PressKey(HWND target, WPARAM key) {
  ::PostMessageW(target, WM_KEYDOWN, key, 1);
  ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

HWND AddressFieldEdit(HWND dialog, UINT id) { return ::GetWindow(::GetDlgItem(dialog, static_cast<int>(id)), GW_CHILD); }

class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override { SetStoredSearchType(L"0"); }
  void TearDown() override { SetStoredSearchType(nullptr); }
  ModalProbe dialog;
  MessageBoxRecorder boxes;
};

TEST_F(ModalTest, EnterSearchesEscapeDoesNothingAndCloseStopsOnce) {
  INT_PTR result = RunModal(dialog, [](ModalProbe& d) {
    HWND window = d.ready.load();
    PressKey(::GetDlgItem(window, IDC_USERNAME), VK_RETURN);
    PressKey(AddressFieldEdit(window, IDC_IP), VK_RETURN);
    PressKey(::GetDlgItem(window, IDC_LIST_DEVICES), VK_RETURN);
    PressKey(::GetDlgItem(window, IDC_USERNAME), VK_ESCAPE);
    ::PostMessageW(window, WM_SEARCH_REPLY, 0, 0);  // still running after Escape?
    ::PostMessageW(window, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.okCommands, 3);
  EXPECT_EQ(dialog.searchRepliesOld, 1);
  EXPECT_EQ(dialog.stopWorkRuns(), 1);
  EXPECT_TRUE(dialog.m_search->receiverDone(false));
}

TEST_F(ModalTest, CloseButtonExchangesDataEndsWithOneAndStopsOnDestroy) {
  INT_PTR result = RunModal(dialog, [](ModalProbe& d) {
    HWND window = d.ready.load();
    ::SendMessageW(::GetDlgItem(window, IDC_USERNAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"installer"));
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CLOSE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(window, IDC_CLOSE)));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_strUserName, L"installer");
  EXPECT_EQ(dialog.stopWorkRuns(), 1);
  EXPECT_TRUE(dialog.m_search->receiverDone(false));
}

TEST_F(ModalTest, RestartCloseSkipsTheSecondStopInOnDestroy) {
  INT_PTR result = RunModal(dialog, [](ModalProbe& d) {
    d.m_bRestarting = 1;  // as the combo box and OLD button set it
    ::PostMessageW(d.ready.load(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.stopWorkRuns(), 1);
}

}  // namespace
