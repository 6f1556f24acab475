// Start-up and shutdown order of the application object, and the "-Soft"
// switch that lets another program close the window.
#include <memory>

#include "app/orvik_app_win.h"
#include "spine_fixture.h"

namespace {

using Log = std::vector<std::string>;

// Stands in for the main window: DoModal logs "modal" and returns 2 without showing anything, and
// the destructor logs "window destroyed", so the log shows when the application object lets the
// window go.
class FakeMainWindow : public CDialog {
 public:
  explicit FakeMainWindow(Log& log) : CDialog(IDD_MAIN), log_(log) {}
  ~FakeMainWindow() override { log_.push_back("window destroyed"); }
  INT_PTR DoModal() override {
    log_.push_back("modal");
    return 2;
  }

 private:
  Log& log_;
};

// Turns Winsock start-up, shutdown and window creation into log entries; winsockStarts_ sets what
// StartWinsock reports.
class RecordingApp : public COrvikApp {
 public:
  explicit RecordingApp(Log& log, bool winsockStarts) : log_(log), winsockStarts_(winsockStarts) {}

 protected:
  bool StartWinsock() override {
    log_.push_back("winsock up");
    return winsockStarts_;
  }
  void StopWinsock() override { log_.push_back("winsock down"); }
  std::unique_ptr<CDialog> CreateMainWindow() override {
    log_.push_back("window built");
    return std::make_unique<FakeMainWindow>(log_);
  }

 private:
  Log& log_;
  bool winsockStarts_;
};

TEST(AppStartup, WinsockIsCleanedUpOnceAfterTheDialogReturnsAndBeforeTheWindowGoes) {
  Log log;
  RecordingApp app(log, true);
  // InitInstance returns false here; the log must show "winsock down" after "modal" and before
  // "window destroyed".
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(log, (Log{"winsock up", "window built", "modal", "winsock down", "window destroyed"}));
}

TEST(AppStartup, NoWindowWhenWinsockDoesNotStart) {
  Log log;
  RecordingApp app(log, false);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(log, Log{"winsock up"});
}

TEST(AppStartup, SoftSwitchComesFromTheWholeTail) {
  struct Case {
    const wchar_t* tail;
    int soft;
  } cases[] = {{L"-Soft", 1}, {L"-soft", 0}, {L" -Soft", 0}, {L"-Soft ", 0}, {L"-Soft x", 0}, {L"", 0}};
  for (const Case& c : cases) {
    Log log;
    RecordingApp app(log, true);
    app.m_strCmdLineTail = c.tail;
    app.InitInstance();
    EXPECT_EQ(app.m_bSoftStart, c.soft) << c.tail;
  }
}

TEST_F(SpineTest, ExternalCloseEndsTheWindowOnlyInASoftStartedProcess) {
  Log log;
  RecordingApp app(log, true);
  CreateWindowInMode(L"1");
  // With m_bSoftStart 0, the message still returns 1 but modalResult stays -1; once it is 1, the
  // window ends with IDCANCEL.
  app.m_bSoftStart = 0;
  EXPECT_EQ(dialog.SendMessage(WM_EXTERNAL_CLOSE), 1);
  EXPECT_EQ(dialog.modalResult(), -1);
  app.m_bSoftStart = 1;
  dialog.SendMessage(WM_EXTERNAL_CLOSE);
  EXPECT_EQ(dialog.modalResult(), IDCANCEL);
}

}  // namespace
