// A main window built modeless for tests, with hooks that record what the
// window procedure routes instead of running the real continuations.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/orvik_dlg_win.h"
#include "app/search_mode_win.h"
#include "res/resource.h"
#include "tests/common/message_box_recorder_win.h"
#include "tests/common/message_pump_win.h"

class ProbeDlg : public COrvikDlg {
 public:
  int searchReplies = 0, searchRepliesOld = 0, searchRepliesEx = 0;
  int modifyContinuations = 0, onvifContinuations = 0, okCommands = 0;
  void OnSearchReply() override { ++searchReplies; }
  void OnSearchReplyOld() override { ++searchRepliesOld; }
  void OnSearchReplyEx() override { ++searchRepliesEx; }
  void SendModifyRequest() override { ++modifyContinuations; }
  void SetOnvifNetParam() override { ++onvifContinuations; }
  // Enter starts a search through OnOK; counting it here keeps the test from
  // broadcasting.
  void OnOK() override { ++okCommands; }
};

// Writes or removes Account.ini beside the test executable.
inline void SetStoredSearchType(const wchar_t* value) {
  std::wstring path = AccountIniPath();
  if (value == nullptr) {
    ::DeleteFileW(path.c_str());
  } else {
    ::WritePrivateProfileStringW(L"SEARCHTYPE", L"TYPE", value, path.c_str());
  }
}

class SpineTest : public ::testing::Test {
 protected:
  void CreateWindowInMode(const wchar_t* storedType) {
    SetStoredSearchType(storedType);
    ASSERT_TRUE(dialog.Create(IDD_MAIN, nullptr));
  }
  void TearDown() override {
    if (dialog.m_hWnd != nullptr) ::DestroyWindow(dialog.m_hWnd);
    SetStoredSearchType(nullptr);
  }
  ProbeDlg dialog;
  MessageBoxRecorder boxes;
};
