// Winsock held for as long as the object lives: one WSAStartup, and its
// WSACleanup when the object goes (only when the start succeeded).
#pragma once

#include <winsock2.h>

namespace tessaly::devlink {

class WinsockUse {
 public:
  WinsockUse() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockUse() {
    if (started_) WSACleanup();
  }
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;
  bool started() const { return started_; }

 private:
  bool started_;
};

}  // namespace tessaly::devlink
