// Records the program's message boxes (AppMessageBox) instead of showing
// them. A plain box is answered with OK; an OK/Cancel question takes the
// next queued answer, Cancel when none is queued, so that a test never
// confirms anything by accident. `onBox` runs while a box would be up.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/message_box.h"

struct RecordedBox {
  std::wstring text;
  UINT type;
};

class MessageBoxRecorder {
 public:
  MessageBoxRecorder() {
    SetMessageBoxHook([this](const std::wstring& text, UINT type) {
      boxes.push_back({text, type});
      if (onBox) onBox();
      if ((type & MB_OKCANCEL) == 0) return IDOK;
      if (questionAnswers.empty()) return IDCANCEL;
      const int answer = questionAnswers.front();
      questionAnswers.pop_front();
      return answer;
    });
  }
  ~MessageBoxRecorder() { SetMessageBoxHook(nullptr); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<std::wstring> Texts() const {
    std::vector<std::wstring> texts;
    for (const RecordedBox& box : boxes) texts.push_back(box.text);
    return texts;
  }

  std::vector<RecordedBox> boxes;
  std::deque<int> questionAnswers;
  std::function<void()> onBox;
};
