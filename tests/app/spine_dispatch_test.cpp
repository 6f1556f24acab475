// WindowProc routes every program message by its exact conditions, and the
// library callbacks only post.
#include "spine_fixture.h"

#include <commctrl.h>

namespace {

TEST_F(SpineTest, NoSettingsFileMeansOldModeWithOneReceiverAndOldColumns) {
  CreateWindowInMode(nullptr);
  EXPECT_EQ(dialog.m_nSearchType, 0);
  EXPECT_FALSE(dialog.extendedReceiverStarted());
  EXPECT_EQ(dialog.m_listDevices.columnCount(), 9);
  EXPECT_TRUE(::IsWindowVisible(dialog.GetDlgItem(IDC_IP)));
  for (UINT hidden : {IDC_DNS, IDC_HTTP_PORT, IDC_PASSWORD, IDC_TAB_MODIFY, IDC_MULTI_NETMASK}) {
    EXPECT_FALSE(::IsWindowVisible(dialog.GetDlgItem(hidden))) << hidden;
  }
  EXPECT_EQ(dialog.m_comboSearchType.GetCurSel(), 0);
}

TEST_F(SpineTest, NewModeStartsBothReceiversAndShowsTheNewFields) {
  CreateWindowInMode(L"1");
  EXPECT_EQ(dialog.m_nSearchType, 1);
  EXPECT_TRUE(dialog.extendedReceiverStarted());
  EXPECT_EQ(dialog.m_listDevices.columnCount(), 14);
  EXPECT_TRUE(::IsWindowVisible(dialog.GetDlgItem(IDC_MULTI_NETMASK)));
  EXPECT_FALSE(::IsWindowVisible(dialog.GetDlgItem(IDC_OLD_MODIFY)));
  EXPECT_EQ(dialog.GetDlgItemText(IDC_LABEL_HTTP_PORT), L"HTTP Port");
}

TEST_F(SpineTest, SearchRepliesGoToTheHandlerOfTheMode) {
  CreateWindowInMode(L"1");
  dialog.SendMessage(WM_SEARCH_REPLY, 0, 0);  // wParam 0 still takes a reply
  dialog.SendMessage(WM_SEARCH_REPLY_EX, 0, 0);
  dialog.SendMessage(WM_SEARCH_REPLY_EX, 1, 0);
  EXPECT_EQ(dialog.searchReplies, 1);
  EXPECT_EQ(dialog.searchRepliesOld, 0);
  EXPECT_EQ(dialog.searchRepliesEx, 1);
  EXPECT_EQ(dialog.SendMessage(WM_SEARCH_REPLY_EX, 0, 0), 1);
}

TEST_F(SpineTest, OldModeRepliesGoToTheOldHandler) {
  CreateWindowInMode(L"0");
  dialog.SendMessage(WM_SEARCH_REPLY, 0, 0);
  EXPECT_EQ(dialog.searchRepliesOld, 1);
  EXPECT_EQ(dialog.searchReplies, 0);
}

TEST_F(SpineTest, LoginEventsContinueByOperation) {
  CreateWindowInMode(L"1");
  struct Case {
    int operation;
    int modify, onvif;
    std::vector<std::wstring> boxesOnFailure;
  } cases[] = {
      {kSdkOperationModify, 1, 0, {L"Password error!"}},
      {kSdkOperationOnvifModify, 0, 1, {L"Modify Failed"}},
      {kSdkOperationNone, 0, 0, {}},
      // An SDK upgrade's session reports to the upgrade engine; a late event
      // of a modify's session continues nothing once an upgrade has begun.
      {kSdkOperationUpgrade, 0, 0, {}},
      {7, 0, 0, {}},
  };
  for (const Case& c : cases) {
    dialog.modifyContinuations = dialog.onvifContinuations = 0;
    boxes.boxes.clear();
    dialog.m_nSdkOperation = c.operation;
    EXPECT_EQ(dialog.SendMessage(WM_SDK_LOGIN_OK), 1);
    dialog.SendMessage(WM_SDK_LOGIN_FAILED);
    EXPECT_EQ(dialog.modifyContinuations, c.modify) << c.operation;
    EXPECT_EQ(dialog.onvifContinuations, c.onvif) << c.operation;
    EXPECT_EQ(boxes.Texts(), c.boxesOnFailure) << c.operation;
  }
}

// The handle the window logged out last (the device SDK library faked).
DevLibHandle g_loggedOut = 0;
std::int32_t __stdcall RecordLogout(DevLibHandle login) {
  g_loggedOut = login;
  return 1;
}

// The window's own device SDK session only ever proved a password for a
// modify: its disconnect logs it out quietly, whatever operation came last.
// The upgrade messages are no business of the window's (an SDK upgrade's
// session reports to the upgrade engine): they change nothing.
TEST_F(SpineTest, DisconnectLogsTheWindowsSessionOutQuietlyAndUpgradeMessagesChangeNothing) {
  CreateWindowInMode(L"1");
  dialog.m_networkChange.m_libraryCalls.sdkLogout = &RecordLogout;
  constexpr DevLibHandle kSession = 7;
  for (int operation : {kSdkOperationUpgrade, kSdkOperationModify, kSdkOperationOnvifModify, kSdkOperationNone}) {
    boxes.boxes.clear();
    g_loggedOut = 0;
    dialog.m_nSdkOperation = operation;
    dialog.m_hSdkLogin = kSession;
    dialog.m_bUpgrading = dialog.m_bUpgradeBusy = 1;
    dialog.m_upgradeDialog.m_strFilePath = L"pkg.bin";
    dialog.SendMessage(WM_SDK_DISCONNECTED);
    EXPECT_TRUE(boxes.boxes.empty()) << operation;
    EXPECT_EQ(g_loggedOut, kSession) << operation;
    EXPECT_EQ(dialog.m_hSdkLogin, 0) << operation;
    EXPECT_EQ(dialog.m_bUpgrading, 1) << operation;
    EXPECT_EQ(dialog.m_bUpgradeBusy, 1) << operation;
    EXPECT_EQ(dialog.m_upgradeDialog.m_strFilePath, L"pkg.bin") << operation;
  }
  const HWND bar = dialog.m_upgradeDialog.GetDlgItem(IDC_UPG_PROGRESS);
  const LRESULT position = ::SendMessageW(bar, PBM_GETPOS, 0, 0);
  dialog.m_sdkContext.progressValue = 30;
  for (UINT message : {WM_SDK_UPGRADE_STAGE0, WM_SDK_UPGRADE_STAGE1, WM_SDK_UPGRADE_STAGE2}) {
    EXPECT_EQ(dialog.SendMessage(message), 1);
  }
  EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), position);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(dialog.m_bUpgrading, 1);
}

// A message-only window that the callbacks post to.
class CallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    context.ownerWindow = window;
  }
  void TearDown() override { ::DestroyWindow(window); }
  // The one message waiting for the window, or 0 when there is none.
  MSG TakePosted() {
    MSG msg{};
    if (!::PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) msg.message = 0;
    MSG extra;
    EXPECT_FALSE(::PeekMessageW(&extra, window, 0, 0, PM_NOREMOVE)) << "more than one message posted";
    return msg;
  }
  HWND window = nullptr;
  SdkCallbackContext context{};
};

TEST_F(CallbackTest, SdkEventsPostTheirMessageWithContextAndData) {
  struct Case {
    int event;
    UINT message;
  } cases[] = {{2, WM_SDK_DISCONNECTED},   {1281, WM_SDK_UPGRADE_STAGE1}, {1282, WM_SDK_UPGRADE_STAGE2},
               {1536, WM_SDK_LOGIN_OK},    {1537, WM_SDK_LOGIN_FAILED},   {0, 0},
               {1283, 0},                  {-1, 0}};
  int data = 0;
  for (const Case& c : cases) {
    COrvikDlg::SdkEventCallback(0, c.event, &data, &context);
    MSG msg = TakePosted();
    EXPECT_EQ(msg.message, c.message) << c.event;
    if (c.message != 0) {
      EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(&context));
      EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&data));
    }
  }
}

TEST_F(CallbackTest, ProgressEventCopiesTheValueBeforePosting) {
  std::int32_t progress = 40;
  COrvikDlg::SdkEventCallback(0, 1280, &progress, &context);
  progress = 99;  // the value travels in the context, not behind the pointer
  MSG msg = TakePosted();
  EXPECT_EQ(msg.message, WM_SDK_UPGRADE_STAGE0);
  EXPECT_EQ(context.progressValue, 40);
}

// Called on a library thread while the window's thread runs no messages:
// the callback returns at once (it only posts), and each message carries the
// user data back unchanged.
DWORD WINAPI ReportAsALibraryThread(void* context) {
  std::int32_t progress = 70;
  COrvikDlg::SdkEventCallback(9, 1536, nullptr, context);
  COrvikDlg::SdkEventCallback(9, 1280, &progress, context);
  return 0;
}

TEST_F(CallbackTest, EventsFromALibraryThreadArePostedWithTheUserData) {
  const HANDLE library = ::CreateThread(nullptr, 0, &ReportAsALibraryThread, &context, 0, nullptr);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(::WaitForSingleObject(library, 5000), WAIT_OBJECT_0) << "a callback waited for the window's thread";
  ::CloseHandle(library);
  for (UINT message : {WM_SDK_LOGIN_OK, WM_SDK_UPGRADE_STAGE0}) {
    MSG msg{};
    ASSERT_TRUE(::PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, message);
    EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(&context));
  }
  EXPECT_EQ(context.progressValue, 70);
}

TEST_F(CallbackTest, OnvifEventsPostOnlyLoginResults) {
  struct Case {
    int event;
    UINT message;
  } cases[] = {{1536, WM_SDK_LOGIN_OK}, {1537, WM_SDK_LOGIN_FAILED}, {2, 0}, {1280, 0}, {1281, 0}};
  for (const Case& c : cases) {
    COrvikDlg::OnvifEventCallback(0, c.event, nullptr, &context);
    EXPECT_EQ(TakePosted().message, c.message) << c.event;
  }
}

}  // namespace

namespace {

// Pushing the HTTP port makes the edit report a change, whose handler
// exchanges data in turn; that must not pull the fields not yet pushed.
TEST_F(SpineTest, PushIsNotUndoneByTheChangeHandlerItTriggers) {
  CreateWindowInMode(L"1");
  dialog.m_strDevType = L"550";
  dialog.m_strHttpPort = L"8080";
  dialog.m_strRtspPort = L"554";
  dialog.m_strUserName = L"admin";
  dialog.UpdateData(false);
  EXPECT_EQ(dialog.GetDlgItemText(IDC_HTTP_PORT), L"8080");
  EXPECT_EQ(dialog.GetDlgItemText(IDC_USERNAME), L"admin");
  // Type 550 ties the RTSP port to the HTTP port.
  EXPECT_EQ(dialog.GetDlgItemText(IDC_RTSP_PORT), L"8080");
  EXPECT_EQ(dialog.m_strRtspPort, L"8080");
}

TEST_F(SpineTest, RtspPortFollowsHttpPortOnlyForTypes500To699) {
  CreateWindowInMode(L"1");
  struct Case {
    const wchar_t* type;
    bool follows;
  } cases[] = {{L"300", false}, {L"500", true}, {L"699", true}, {L"700", false}, {L"", false}};
  for (const Case& c : cases) {
    dialog.m_strDevType = c.type;
    dialog.SetDlgItemText(IDC_RTSP_PORT, L"554");
    dialog.SetDlgItemText(IDC_HTTP_PORT, L"8081");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_RTSP_PORT), c.follows ? L"8081" : L"554") << c.type;
  }
}

}  // namespace

namespace {

// Presses in the top band post a caption press (the system then moves the
// window); presses from row 78 down do not.
TEST_F(SpineTest, TopBandPressStartsAWindowMove) {
  CreateWindowInMode(L"1");
  struct Case {
    int x, y;
    bool moves;
  } cases[] = {{300, 0, true}, {300, 77, true}, {5, 40, true}, {300, 78, false}, {300, 200, false}};
  for (const Case& c : cases) {
    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    MSG msg{};
    bool posted = ::PeekMessageW(&msg, dialog.m_hWnd, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE) != FALSE;
    EXPECT_EQ(posted, c.moves) << c.y;
    if (posted) {
      EXPECT_EQ(msg.wParam, static_cast<WPARAM>(HTCAPTION));
      EXPECT_EQ(msg.lParam, MAKELPARAM(c.x, c.y));
    }
  }
}

TEST_F(SpineTest, MinimiseButtonMinimisesAndEscapeKeepsTheWindow) {
  CreateWindowInMode(L"0");
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MINIMIZE, BN_CLICKED), reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_MINIMIZE)));
  EXPECT_TRUE(::IsIconic(dialog.m_hWnd));
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(dialog.modalResult(), -1);
}

}  // namespace
