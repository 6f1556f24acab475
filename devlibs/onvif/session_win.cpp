// Login check and network settings of one session.
#include "devlibs/onvif/session_win.h"

#include <windows.h>

#include <chrono>
#include <map>

#include "devlibs/onvif/core/device_sessions.h"
#include "devlibs/onvif/platform_win.h"
#include "devlibs/onvif/record_win.h"
#include "devlibs/onvif/winsock_connection_win.h"
#include "http/http_limits.h"

namespace tessaly::onvif {

namespace {

std::mutex g_servicesLock;
std::map<std::string, ServiceAddress> g_services;
// Service paths remembered; a search adds at most its own device count.
constexpr std::size_t kMaxRememberedServices = 4096;

// Looking for a device that went silent after a change that moves it: how
// long in all, how long each connect and each answer may take, and the
// pause between two looks (a device that has not moved yet refuses the
// connection at once).
constexpr int kMoveConfirmMs = 15000;
constexpr int kConfirmConnectMs = 1000;
constexpr int kConfirmExchangeMs = 3000;
constexpr int kConfirmPauseMs = 500;
// Longest wait of Logout for a login check to end: the check's connection
// gives up within kTcpCancelCheckMs of the cancel, so this is only reached when
// something hangs (a host name lookup, the program's event callback).
constexpr int kLogoutWaitMs = 5000;

// Pauses until a tick deadline, in slices that look at the cancel flag.
class TickPause : public PollPause {
 public:
  TickPause(const std::atomic<bool>& cancel, std::uint64_t deadlineTick) : cancel_(cancel), deadline_(deadlineTick) {}
  bool Next() override {
    const std::uint64_t resume = GetTickCount64() + kConfirmPauseMs;
    if (resume >= deadline_) return false;
    while (!cancel_.load()) {
      const std::uint64_t now = GetTickCount64();
      if (now >= resume) return true;
      Sleep(static_cast<DWORD>(std::min<std::uint64_t>(kTcpCancelCheckMs, resume - now)));
    }
    return false;
  }

 private:
  const std::atomic<bool>& cancel_;
  std::uint64_t deadline_;
};

// Looks for the device on connections of its own, with their own deadline:
// the apply's connection may be near the end of its time.
class ConnectionWatch : public DeviceWatch {
 public:
  explicit ConnectionWatch(const std::atomic<bool>& cancel) : cancel_(cancel) {}
  bool AnswersAt(const ServiceAddress& where) override {
    const std::uint64_t deadline = GetTickCount64() + kMoveConfirmMs;
    SystemRandom random;
    SystemClock clock;
    WinsockConnection connection(cancel_, kConfirmConnectMs, deadline);
    SoapClient client(connection, random, clock, kConfirmExchangeMs, 0);
    TickPause pause(cancel_, deadline);
    return DeviceAnswersAt(client, where, pause);
  }

 private:
  const std::atomic<bool>& cancel_;
};

}  // namespace

void RememberServiceAddress(const ServiceAddress& service) {
  std::lock_guard<std::mutex> guard(g_servicesLock);
  if (g_services.size() >= kMaxRememberedServices) g_services.clear();
  g_services[service.host] = service;
}

ServiceAddress LoginServiceAddress(const DeviceLoginRecord& record) {
  ServiceAddress device;
  device.host = AnsiFieldToUtf8(record.szAddress, sizeof record.szAddress);
  device.port = record.nPort >= 1 && record.nPort <= 65535 ? record.nPort : 80;
  std::lock_guard<std::mutex> guard(g_servicesLock);
  const auto found = g_services.find(device.host);
  if (found != g_services.end() && found->second.port == device.port) device.path = found->second.path;
  return device;
}

OnvifSession::OnvifSession(const DeviceLoginRecord& record, const ServiceAddress& device, const WaitTimes& times)
    : device_(device),
      times_(times),
      user_(AnsiFieldToUtf8(record.szUserName, sizeof record.szUserName)),
      password_(AnsiFieldToSecret(record.szPassword, sizeof record.szPassword)),
      userData_(record.pUserData),
      event_(record.pfnEvent) {}

void OnvifSession::CheckCredentials() {
  // Whatever happens here, the check ends: Logout and SetNetParam wait for it.
  struct EndCheck {
    OnvifSession& session;
    ~EndCheck() {
      std::lock_guard<std::mutex> guard(session.lock_);
      session.checking_ = false;
      session.changed_.notify_all();
    }
  } end{*this};

  LoginVerdict verdict = LoginVerdict::kRefused;
  try {
    SystemRandom random;
    SystemClock clock;
    // Bounded as a whole too, so a device that answers a byte at a time
    // cannot hold the login (and the program's wait for its event) for ever.
    WinsockConnection connection(cancel_, std::min(kConnectTimeoutMs, times_.exchangeMs),
                                 GetTickCount64() + static_cast<std::uint64_t>(ApplyDeadlineMs(times_)));
    SoapClient client(connection, random, clock, times_.exchangeMs, times_.retries);
    client.SetCredentials(user_, password_.view());
    verdict = CheckLogin(client, device_);
  } catch (...) {
    verdict = LoginVerdict::kRefused;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    accepted_ = verdict == LoginVerdict::kAccepted;
    // After a Logout no event goes out. One that goes out runs before the
    // check ends, so Logout waits for it (within its bound); it runs without
    // the lock, so a callback that hangs cannot hold Logout for ever.
    if (cancel_.load() || event_ == nullptr) return;
  }
  const DeviceEvent code = verdict == LoginVerdict::kAccepted ? DeviceEvent::LoginAccepted : DeviceEvent::LoginRefused;
  try {
    event_(0, static_cast<std::int32_t>(code), nullptr, userData_);
  } catch (...) {
    // Foreign code; nothing unwinds into the library.
  }
}

void OnvifSession::Abandon() {
  std::lock_guard<std::mutex> guard(lock_);
  checking_ = false;
  changed_.notify_all();
}

bool OnvifSession::SetNetParam(const OnvifDeviceInfo& params) {
  {
    // The check ends within its own deadline (plus the event), so this wait
    // has one too.
    std::unique_lock<std::mutex> guard(lock_);
    const auto bound = std::chrono::milliseconds(ApplyDeadlineMs(times_) + kLogoutWaitMs);
    if (!changed_.wait_for(guard, bound, [this] { return !checking_; })) return false;
    if (!accepted_ || cancel_.load()) return false;
  }
  NetworkSettings settings;
  if (!ReadNewSettings(params, settings)) return false;
  SystemRandom random;
  SystemClock clock;
  WinsockConnection connection(cancel_, std::min(kConnectTimeoutMs, times_.exchangeMs),
                               GetTickCount64() + static_cast<std::uint64_t>(ApplyDeadlineMs(times_)));
  SoapClient client(connection, random, clock, times_.exchangeMs, times_.retries);
  client.SetCredentials(user_, password_.view());
  client.SyncClock(device_);
  ConnectionWatch watch(cancel_);
  return ApplyNetworkSettings(client, device_, settings, watch) == ApplyResult::kApplied;
}

void OnvifSession::Logout() {
  cancel_ = true;
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait_for(guard, std::chrono::milliseconds(kLogoutWaitMs), [this] { return !checking_; });
}

}  // namespace tessaly::onvif
