// TCP probes with a bounded connect: a non-blocking connect and a wait for
// it to finish.
#include "tests/devlibs/device_presence_win.h"

#include <winsock2.h>

namespace devlibs_test {

namespace {

// Each probe waits at most this long for the connection, so while the device is away the loop in
// LeavesAndComesBack checks its deadline at least every 200 ms.
constexpr DWORD kProbeMs = 200;

// Starts Winsock for one probe and cleans up only when the startup succeeded, so the library's
// start and cleanup calls stay balanced.
class Winsock {
 public:
  Winsock() { started_ = WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
  ~Winsock() {
    if (started_) WSACleanup();
  }

 private:
  WSADATA data_{};
  bool started_ = false;
};

}  // namespace

bool Answers(const char* address, int port, DWORD timeoutMs) {
  Winsock winsock;
  const SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (sock == INVALID_SOCKET) return false;
  u_long nonBlocking = 1;
  ioctlsocket(sock, FIONBIO, &nonBlocking);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port));
  target.sin_addr.s_addr = inet_addr(address);
  // On the non-blocking socket connect returns at once, normally with WSAEWOULDBLOCK, so its
  // result is ignored and the outcome comes from select.
  connect(sock, reinterpret_cast<sockaddr*>(&target), sizeof target);
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(sock, &writable);
  FD_SET(sock, &failed);
  // Splits the milliseconds into seconds and microseconds: for example, 1500 ms becomes 1 s and
  // 500000 µs.
  timeval limit{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
  // A finished connect marks the write set and a refused one the except set; a return of 0 means
  // the time ran out.
  const bool opened = select(0, nullptr, &writable, &failed, &limit) > 0 && FD_ISSET(sock, &writable);
  closesocket(sock);
  return opened;
}

// The device has to be seen missing at least once before an answer counts, so a device that never
// goes away yields false at the deadline; answers before the first miss are polled every 20 ms.
bool LeavesAndComesBack(const char* address, int port, DWORD limitMs) {
  const ULONGLONG deadline = GetTickCount64() + limitMs;
  bool left = false;
  while (GetTickCount64() < deadline) {
    const bool answers = Answers(address, port, kProbeMs);
    if (!answers) left = true;
    if (answers && left) return true;
    if (answers) Sleep(20);
  }
  return false;
}

}  // namespace devlibs_test
