// The connection the ONVIF library's SOAP calls run on: the program's TCP
// socket record (http/tcp_client_win.h) with the owner's connect wait, cancel
// flag and overall deadline, so that it gives up within a moment when its
// owner is cancelled (a search that ends, a session that logs out) or its
// time is up.
#pragma once

#include <atomic>
#include <cstdint>

#include "http/tcp_client_win.h"

namespace tessaly::onvif {

class WinsockConnection : public CTcpClient {
 public:
  // `connectTimeoutMs` bounds each connect; `deadlineTick` (GetTickCount64
  // value, 0 for none) bounds everything this connection does.
  WinsockConnection(const std::atomic<bool>& cancel, int connectTimeoutMs, std::uint64_t deadlineTick = 0) {
    httpConnectTimeoutMs = connectTimeoutMs;
    this->deadlineTick = deadlineTick;
    cancelled = [&cancel] { return cancel.load(); };
  }
};

}  // namespace tessaly::onvif
