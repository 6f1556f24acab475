// A benchmark driver, not a test: one upgrade through the device SDK library
// alone, or the same bytes sent by a plain TCP sender, so that a script can
// compare the two on the same link. Prints key=value lines: the package
// size, the transfer's milliseconds and MiB/s, and the process's peak
// working set (the library streams the package: it does not grow with it).
// usage:
//   tessaly_bench_sdk_upgrade.exe sdk <address> <port> <user> <password> <package>
//       transfer = QV_NET_Upgrade until the device has acknowledged every
//       byte (progress 100), outcome = the device's result
//   tessaly_bench_sdk_upgrade.exe plain <address> <port> <package>
//       transfer = connect until the receiver has closed after the last byte
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devlibs/device_sdk.h"

namespace {

constexpr DWORD kLoginTimeoutMs = 20000;
constexpr DWORD kUpgradeTimeoutMs = 600000;
constexpr std::size_t kPlainWriteBytes = 256 * 1024;

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::uint64_t FileSize(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void PrintFigures(std::uint64_t bytes, double ms) {
  PROCESS_MEMORY_COUNTERS memory{};
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("bytes=%llu\ntransfer_ms=%.1f\nmib_per_s=%.1f\npeak_working_set_kib=%lu\n",
              static_cast<unsigned long long>(bytes), ms, ms > 0 ? bytes / 1048576.0 / (ms / 1000.0) : 0.0,
              static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024));
}

struct Upgrade {
  HANDLE loggedIn = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE transferred = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  volatile LONG outcome = 0;
  double transferredAt = 0;
};

void __stdcall OnEvent(std::int32_t, std::int32_t code, void* data, void* user) {
  auto* upgrade = static_cast<Upgrade*>(user);
  switch (static_cast<DeviceEvent>(code)) {
    case DeviceEvent::LoginAccepted: SetEvent(upgrade->loggedIn); break;
    case DeviceEvent::LoginRefused:
    case DeviceEvent::Disconnected:
    case DeviceEvent::UpgradeFinished:
    case DeviceEvent::UpgradeFailed:
      InterlockedCompareExchange(&upgrade->outcome, code, 0);
      SetEvent(upgrade->loggedIn);
      SetEvent(upgrade->transferred);
      SetEvent(upgrade->ended);
      break;
    case DeviceEvent::UpgradeProgress:
      if (*static_cast<const std::int32_t*>(data) == 100) {
        upgrade->transferredAt = NowMs();
        SetEvent(upgrade->transferred);
      }
      break;
  }
}

int RunSdk(char** argv) {
  const char* package = argv[6];
  QV_NET_Startup();
  QV_NET_SetWaitTime(5, 0, 10);
  Upgrade upgrade;
  DeviceLoginRecord record{};
  lstrcpynA(record.szAddress, argv[2], sizeof record.szAddress);
  record.nPort = std::atoi(argv[3]);
  record.nSdkLogin = 1;
  lstrcpynA(record.szUserName, argv[4], sizeof record.szUserName);
  lstrcpynA(record.szPassword, argv[5], sizeof record.szPassword);
  record.byOption206 = 1;
  record.pUserData = &upgrade;
  record.pfnEvent = &OnEvent;
  const DevLibHandle handle = QV_NET_Login(&record);
  if (handle == 0 || WaitForSingleObject(upgrade.loggedIn, kLoginTimeoutMs) != WAIT_OBJECT_0 || upgrade.outcome != 0) {
    std::printf("error=login failed (%ld)\n", upgrade.outcome);
    return 1;
  }
  const double start = NowMs();
  if (QV_NET_Upgrade(handle, package) == 0) {
    std::printf("error=upgrade refused\n");
    return 1;
  }
  WaitForSingleObject(upgrade.transferred, kUpgradeTimeoutMs);
  WaitForSingleObject(upgrade.ended, kUpgradeTimeoutMs);
  PrintFigures(FileSize(package), upgrade.transferredAt > 0 ? upgrade.transferredAt - start : 0);
  std::printf("outcome=%ld\n", upgrade.outcome);
  QV_NET_Logout(handle);
  QV_NET_Cleanup();
  return upgrade.outcome == static_cast<LONG>(DeviceEvent::UpgradeFinished) ? 0 : 1;
}

int RunPlain(char** argv) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  HANDLE file = CreateFileA(argv[4], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(std::atoi(argv[3])));
  target.sin_addr.s_addr = inet_addr(argv[2]);
  const double start = NowMs();
  if (file == INVALID_HANDLE_VALUE || connect(sock, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    std::printf("error=cannot open the package or connect\n");
    return 1;
  }
  std::vector<char> buffer(kPlainWriteBytes);
  std::uint64_t total = 0;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) || read == 0) break;
    for (DWORD sent = 0; sent < read;) {
      const int n = send(sock, buffer.data() + sent, static_cast<int>(read - sent), 0);
      if (n <= 0) {
        std::printf("error=send failed\n");
        return 1;
      }
      sent += static_cast<DWORD>(n);
    }
    total += read;
  }
  shutdown(sock, SD_SEND);
  // The receiver closes once it has every byte.
  while (recv(sock, buffer.data(), static_cast<int>(buffer.size()), 0) > 0) {
  }
  PrintFigures(total, NowMs() - start);
  closesocket(sock);
  CloseHandle(file);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "sdk") return RunSdk(argv);
  if (argc == 5 && std::string(argv[1]) == "plain") return RunPlain(argv);
  std::fprintf(stderr,
               "usage: tessaly_bench_sdk_upgrade.exe sdk <address> <port> <user> <password> <package>\n"
               "       tessaly_bench_sdk_upgrade.exe plain <address> <port> <package>\n");
  return 2;
}
