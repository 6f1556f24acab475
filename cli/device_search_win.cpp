// The console's search on the search engine.
#include "cli/device_search_win.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "netconfig/ansi_text_win.h"

namespace tessaly::cli {

namespace {

// How often a running search asks the caller whether it has enough.
constexpr std::chrono::milliseconds kCheckInterval{50};
// The window starts the ONVIF search this long after its own broadcast, so a
// device that answers both ways is listed from its own protocol's fuller
// answer (the first answer wins); the console lists the same rows.
constexpr std::chrono::milliseconds kOnvifStartDelay{1000};

std::int64_t UnixNowMs() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::int64_t ticks = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601
  return (ticks - kUnixEpochTicks) / 10000;
}

}  // namespace

// The sink: the engine's threads add devices, the console's thread reads
// them. Each device is stamped when it arrives.
class FoundDevices : public SearchSink {
 public:
  void DeviceFound(FoundDevice device) override {
    const std::int64_t now = UnixNowMs();
    if (device.row.empty()) return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_devices.push_back({device.search, DeviceFromRow(device.row, ProtocolFoundBy(device.foundBy), now)});
    m_changed.notify_all();
  }
  void SearchEnded(int) override {}

  // Forgets what earlier searches found; answers to them that still come
  // carry their own search's number and are passed over.
  void Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_devices.clear();
  }
  // The devices search `search` found, in the order found.
  std::vector<ConsoleDevice> Devices(int search) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<ConsoleDevice> devices;
    for (const auto& [number, device] : m_devices) {
      if (number == search) devices.push_back(device);
    }
    return devices;
  }
  // Waits until `until` passes or search `search` has found more than `seen`
  // (SIZE_MAX: only the time counts).
  void WaitUntil(std::chrono::steady_clock::time_point until, int search, std::size_t seen) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_until(lock, until, [&] {
      if (seen == SIZE_MAX) return false;
      std::size_t found = 0;
      for (const auto& entry : m_devices) found += entry.first == search;
      return found > seen;
    });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::pair<int, ConsoleDevice>> m_devices;
};

DeviceSearch::DeviceSearch(ProtocolFamily mode)
    : m_mode(mode), m_found(std::make_shared<FoundDevices>()), m_engine(mode, m_found) {}

DeviceSearch::~DeviceSearch() { m_engine.StopReceivers(); }

bool DeviceSearch::Start() { return m_engine.StartReceivers(); }

std::vector<ConsoleDevice> DeviceSearch::Run(int seconds, const std::wstring& user, const std::wstring& password,
                                             const Enough& enough) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  m_found->Clear();
  const int search = m_engine.Search();
  const auto onvifStart = std::chrono::steady_clock::now() + kOnvifStartDelay;
  bool onvifStarted = false;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    if (m_mode == ProtocolFamily::New && !onvifStarted && now >= onvifStart) {
      m_engine.StartOnvifSearch(false, ThreadAnsiText(user), ThreadAnsiText(password));
      onvifStarted = true;
    }
    auto until = onvifStarted ? deadline : std::min(deadline, onvifStart);
    // Without a question to ask, the devices are copied once, at the end.
    std::size_t seen = SIZE_MAX;
    if (enough) {
      const std::vector<ConsoleDevice> devices = m_found->Devices(search);
      if (enough(devices)) break;
      seen = devices.size();
      until = std::min(until, now + kCheckInterval);
    }
    m_found->WaitUntil(until, search, seen);
  }
  if (onvifStarted) m_engine.StopOnvifSearch();
  return m_found->Devices(search);
}

}  // namespace tessaly::cli
