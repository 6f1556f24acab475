// tessaly_bench_winsock_sender.exe: a reference for tools/bench-upgrade, not
// the program. Streams a package to a simulated device the way the program's
// stream transport does (command, its reply, the 4-byte length field, the
// package, the final reply), with plain blocking Winsock calls and sends of
// a chosen size, each after one read of the file. Run under Wine beside the
// program, it shows what a send of that size costs there whatever the code
// around it: the device times the package, as it does the program's.
//   tessaly_bench_winsock_sender.exe <device ip> <port> <package> <bytes per send>
#include <windows.h>
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kTimeoutMs = 60000;

bool SendAll(SOCKET sock, const char* data, int size) {
  for (int sent = 0; sent < size;) {
    const int n = send(sock, data + sent, size - sent, 0);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

int Fail(const char* what) {
  std::printf("error=%s (%d)\n", what, WSAGetLastError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::atoi(argv[4]) <= 0) {
    std::fprintf(stderr, "usage: tessaly_bench_winsock_sender.exe <device ip> <port> <package> <bytes per send>\n");
    return 2;
  }
  const int chunk = std::atoi(argv[4]);
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return Fail("no Winsock");
  const HANDLE file =
      CreateFileA(argv[3], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail("cannot open the package");
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  const SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  DWORD timeout = kTimeoutMs;
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(std::atoi(argv[2])));
  target.sin_addr.s_addr = inet_addr(argv[1]);
  if (connect(sock, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) return Fail("cannot connect");

  const std::string command = "CMD:UPGRADE MCTP/1.0 CS\n@" + std::to_string(size.QuadPart) + "@\nEND\n";
  char reply[1024];
  if (!SendAll(sock, command.data(), static_cast<int>(command.size())) || recv(sock, reply, sizeof reply, 0) <= 0)
    return Fail("no answer to the command");
  const unsigned char length[4] = {
      static_cast<unsigned char>(size.QuadPart), static_cast<unsigned char>(size.QuadPart >> 8),
      static_cast<unsigned char>(size.QuadPart >> 16), static_cast<unsigned char>(size.QuadPart >> 24)};
  if (!SendAll(sock, reinterpret_cast<const char*>(length), sizeof length)) return Fail("length field not sent");
  std::vector<char> buffer(static_cast<std::size_t>(chunk));
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return Fail("read failed");
    if (read == 0) break;
    if (!SendAll(sock, buffer.data(), static_cast<int>(read))) return Fail("send failed");
  }
  const int n = recv(sock, reply, sizeof reply - 1, 0);
  std::printf("final_reply=%s\n", n > 0 ? std::string(reply, static_cast<std::size_t>(n)).c_str() : "(none)");
  closesocket(sock);
  CloseHandle(file);
  WSACleanup();
  return 0;
}
