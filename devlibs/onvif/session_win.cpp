// Login check and network settings of one session.
#include "devlibs/onvif/session_win.h"

#include <windows.h>

#include <map>

#include "devlibs/onvif/core/device_sessions.h"
#include "devlibs/onvif/platform_win.h"
#include "devlibs/onvif/record_win.h"
#include "devlibs/onvif/winsock_connection_win.h"
#include "http/http_text.h"

namespace tessaly::onvif {

namespace {

std::mutex g_servicesLock;
std::map<std::string, ServiceAddress> g_services;
// Service paths remembered; a search adds at most its own device count.
constexpr std::size_t kMaxRememberedServices = 4096;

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
      password_(AnsiFieldToUtf8(record.szPassword, sizeof record.szPassword)),
      userData_(record.pUserData),
      event_(record.pfnEvent) {}

void OnvifSession::CheckCredentials() {
  LoginVerdict verdict = LoginVerdict::kRefused;
  try {
    SystemRandom random;
    SystemClock clock;
    // Bounded as a whole too, so a device that answers a byte at a time
    // cannot hold the login (and the program's wait for its event) for ever.
    WinsockConnection connection(cancel_, std::min(kConnectTimeoutMs, times_.exchangeMs),
                                 GetTickCount64() + static_cast<std::uint64_t>(ApplyDeadlineMs(times_)));
    SoapClient client(connection, random, clock, times_.exchangeMs, times_.retries);
    client.SetCredentials(user_, password_);
    verdict = CheckLogin(client, device_);
  } catch (...) {
    verdict = LoginVerdict::kRefused;
  }
  std::unique_lock<std::mutex> guard(lock_);
  accepted_ = verdict == LoginVerdict::kAccepted;
  // The event goes out with the lock held, so Logout cannot return while it
  // runs; after a Logout none goes out at all.
  if (!cancel_.load() && event_ != nullptr) {
    const DeviceEvent code = accepted_ ? DeviceEvent::LoginAccepted : DeviceEvent::LoginRefused;
    try {
      event_(0, static_cast<std::int32_t>(code), nullptr, userData_);
    } catch (...) {
      // Foreign code; nothing unwinds into the library.
    }
  }
  checking_ = false;
  changed_.notify_all();
}

void OnvifSession::Abandon() {
  std::lock_guard<std::mutex> guard(lock_);
  checking_ = false;
  changed_.notify_all();
}

bool OnvifSession::SetNetParam(const OnvifDeviceInfo& params) {
  {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return !checking_; });
    if (!accepted_ || cancel_.load()) return false;
  }
  NetworkSettings settings;
  if (!ReadNewSettings(params, settings)) return false;
  SystemRandom random;
  SystemClock clock;
  WinsockConnection connection(cancel_, std::min(kConnectTimeoutMs, times_.exchangeMs),
                               GetTickCount64() + static_cast<std::uint64_t>(ApplyDeadlineMs(times_)));
  SoapClient client(connection, random, clock, times_.exchangeMs, times_.retries);
  client.SetCredentials(user_, password_);
  client.SyncClock(device_);
  return ApplyNetworkSettings(client, device_, settings) == ApplyResult::kApplied;
}

void OnvifSession::Logout() {
  cancel_ = true;
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return !checking_; });
}

}  // namespace tessaly::onvif
