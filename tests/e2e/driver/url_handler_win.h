// Observing the program's "open this web address" request: while an
// UrlRecorder lives, the prefix's handler for http addresses is a small
// recorder program that appends each address it is given to a log file,
// instead of a browser.
#pragma once

#include <string>
#include <vector>

namespace tessaly::e2e {

class UrlRecorder {
 public:
  // Registers tessaly_url_recorder.exe (beside this test executable) as the
  // open command of http addresses, logging to a new file.
  UrlRecorder();
  // Puts the previous open command back and removes the log.
  ~UrlRecorder();
  UrlRecorder(const UrlRecorder&) = delete;
  UrlRecorder& operator=(const UrlRecorder&) = delete;

  bool ok() const { return m_ok; }
  // The addresses recorded so far, in order.
  std::vector<std::wstring> Opened() const;

 private:
  std::wstring m_log;
  std::wstring m_previous;
  bool m_hadPrevious = false;
  bool m_ok = false;
};

}  // namespace tessaly::e2e
