// The Windows side of tools/bench-onvif (a benchmark, not a test): drives the
// ONVIF library alone through one search with the program's wait times and
// prints, as key=value lines, how many reports it made and how many distinct
// devices (by address) they named, how many of each carried the network
// details, and when (ms after TM_NET_StartSearchDevice). With a user and a
// password the search runs with that account (TM_NET_SetSearchAccount).
// usage: tessaly_bench_onvif.exe [multiNetmask 0|1] [search seconds] [user password]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "devlibs/onvif_lib.h"
#include "tests/e2e/driver/wait_win.h"

namespace {

using tessaly::e2e::NowMs;

// The program's wait times (first is the search's length in seconds).
constexpr int kSearchSeconds = 5;
constexpr int kRetries = 0;
constexpr int kExchangeSeconds = 10;
// Far beyond any search's deadline: a missing end call is a hang.
constexpr DWORD kEndTimeoutMs = 120000;

// A text field of the record up to its zero byte or its end.
std::string Field(const char* text, std::size_t size) {
  std::size_t length = 0;
  while (length < size && text[length] != '\0') ++length;
  return std::string(text, length);
}

struct SearchTally {
  std::mutex lock;
  double startedAt = 0;
  int reports = 0;
  int reportsWithDetails = 0;  // reports that carry a MAC (the device answered its questions)
  std::set<std::string> addresses;
  std::set<std::string> addressesWithDetails;
  double firstMs = -1;
  double lastMs = -1;
  double endMs = -1;
  HANDLE ended = nullptr;
};

std::int32_t __stdcall OnDevice(OnvifDeviceInfo* device, void* user) {
  auto* tally = static_cast<SearchTally*>(user);
  const double at = NowMs() - tally->startedAt;
  std::lock_guard<std::mutex> guard(tally->lock);
  if (device == nullptr) {
    tally->endMs = at;
    ::SetEvent(tally->ended);
    return 0;
  }
  ++tally->reports;
  const std::string address = Field(device->szIp, sizeof device->szIp);
  tally->addresses.insert(address);
  if (!Field(device->szMac, sizeof device->szMac).empty()) {
    ++tally->reportsWithDetails;
    tally->addressesWithDetails.insert(address);
  }
  if (tally->firstMs < 0) tally->firstMs = at;
  tally->lastMs = at;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int multiNetmask = argc > 1 ? std::atoi(argv[1]) : 0;
  const int searchSeconds = argc > 2 ? std::atoi(argv[2]) : kSearchSeconds;
  const char* user = argc > 4 ? argv[3] : "";
  const char* password = argc > 4 ? argv[4] : "";
  SearchTally tally;
  tally.ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (tally.ended == nullptr) return 2;

  TM_NET_Startup();
  TM_NET_SetWaitTime(searchSeconds, kRetries, kExchangeSeconds);
  TM_NET_SetSearchAccount(user, password);
  tally.startedAt = NowMs();
  TM_NET_StartSearchDevice(multiNetmask, &OnDevice, &tally);
  const bool ended = ::WaitForSingleObject(tally.ended, kEndTimeoutMs) == WAIT_OBJECT_0;
  TM_NET_Cleanup();
  ::CloseHandle(tally.ended);

  std::lock_guard<std::mutex> guard(tally.lock);
  std::printf("reports=%d\n", tally.reports);
  std::printf("devices=%d\n", static_cast<int>(tally.addresses.size()));
  std::printf("with_details=%d\n", static_cast<int>(tally.addressesWithDetails.size()));
  std::printf("reports_with_details=%d\n", tally.reportsWithDetails);
  std::printf("first_ms=%.0f\n", tally.firstMs);
  std::printf("last_ms=%.0f\n", tally.lastMs);
  std::printf("end_ms=%.0f\n", tally.endMs);
  std::printf("ended=%d\n", ended ? 1 : 0);
  return ended ? 0 : 1;
}
