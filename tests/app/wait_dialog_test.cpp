// The "Search..." wait dialog: its placement, its text, the keys it
// swallows and the result of its Cancel button.
#include "app/wait_dialog_win.h"
#include "spine_fixture.h"

namespace {

// Each test gets a freshly created modeless dialog from the IDD_WAIT template with no owner, and
// SetUp fails the test if creation fails.
class WaitDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(wait.Create(IDD_WAIT, nullptr)); }
  // Destroying the window here keeps one test's dialog from outliving it into the next.
  void TearDown() override { ::DestroyWindow(wait.m_hWnd); }
  CDlgBuffer wait;
};

TEST_F(WaitDialogTest, SitsLeftOfCentreWithItsBitmapSize) {
  RECT r = wait.GetWindowRect();
  // The dialog is centred for its 285 by 128 size, then moved 135 pixels left. On a 1920 by 1080
  // screen, left is (1920 - 285) / 2 - 135 = 817 - 135 = 682 and top is (1080 - 128) / 2 = 476.
  EXPECT_EQ(r.left, (::GetSystemMetrics(SM_CXSCREEN) - 285) / 2 - 135);
  EXPECT_EQ(r.top, (::GetSystemMetrics(SM_CYSCREEN) - 128) / 2);
  EXPECT_EQ(r.right - r.left, 285);
  EXPECT_EQ(r.bottom - r.top, 128);
  EXPECT_EQ(wait.GetDlgItemText(IDC_WAIT_TEXT), L"Search...");
  // The text control holds its text but is hidden.
  EXPECT_FALSE(::IsWindowVisible(wait.GetDlgItem(IDC_WAIT_TEXT)));
}

TEST_F(WaitDialogTest, EnterEscapeSpaceAndDeleteNeverReachIt) {
  HWND cancel = wait.GetDlgItem(IDC_WAIT_CANCEL);
  // A WM_KEYDOWN of these four keys aimed at the Cancel button is swallowed: PreTranslateMessage
  // returns true, so the message goes no further.
  for (WPARAM key : {VK_RETURN, VK_ESCAPE, VK_SPACE, VK_DELETE}) {
    MSG msg{cancel, WM_KEYDOWN, key, 0, 0, {0, 0}};
    EXPECT_TRUE(wait.PreTranslateMessage(&msg)) << key;
  }
  // Other keys, Tab included, pass through, and so does a key-up of Return, so only key-downs of
  // the four are caught.
  for (WPARAM key : {static_cast<WPARAM>('A'), static_cast<WPARAM>(VK_TAB)}) {
    MSG msg{cancel, WM_KEYDOWN, key, 0, 0, {0, 0}};
    EXPECT_FALSE(wait.PreTranslateMessage(&msg)) << key;
  }
  MSG keyUp{cancel, WM_KEYUP, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_FALSE(wait.PreTranslateMessage(&keyUp));
}

TEST_F(WaitDialogTest, CancelEndsWithTwo) {
  // The click is sent as Cancel's BN_CLICKED notification with the button's own handle; 2 is the
  // value Win32 gives IDCANCEL.
  wait.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WAIT_CANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(wait.GetDlgItem(IDC_WAIT_CANCEL)));
  EXPECT_EQ(wait.modalResult(), 2);
}

}  // namespace
