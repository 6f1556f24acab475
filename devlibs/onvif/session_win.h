// One ONVIF login session: the device's address and the user's credentials,
// the login check on a library thread with its single event, and the
// network settings applied later on the caller's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "devlibs/device_records.h"
#include "devlibs/onvif/core/device_facts.h"
#include "devlibs/onvif/core/secret_text.h"
#include "devlibs/onvif/core/wait_times.h"

namespace tessaly::onvif {

class OnvifSession {
 public:
  // Copies what it needs from `record` (read during this call only).
  OnvifSession(const DeviceLoginRecord& record, const ServiceAddress& device, const WaitTimes& times);

  // The login check; delivers LoginAccepted or LoginRefused through the
  // record's callback, unless the session was logged out first.
  void CheckCredentials();
  // No event will follow: for a session whose thread could not start.
  void Abandon();

  // Applies the record's new parameters; true when the device took them all
  // (ApplyNetworkSettings). Bounded by the apply's deadline, plus the time a
  // device that went silent is looked for at its new address.
  bool SetNetParam(const OnvifDeviceInfo& params);

  // Cancels a running check or apply and waits, for a bounded time, until no
  // callback of this session runs or can run.
  void Logout();

 private:
  const ServiceAddress device_;
  const WaitTimes times_;
  std::string user_;
  SecretText password_;
  void* userData_;
  DeviceEventProc event_;

  std::mutex lock_;
  std::condition_variable changed_;
  bool checking_ = true;  // until the check and its event are over
  bool accepted_ = false;
  std::atomic<bool> cancel_{false};
};

// The device service of a login record: the address and port it names, and
// the service path the last search found at that address (else the
// standard "/onvif/device_service").
ServiceAddress LoginServiceAddress(const DeviceLoginRecord& record);

// Remembers the device service each search found, by IP address, for
// LoginServiceAddress.
void RememberServiceAddress(const ServiceAddress& service);

}  // namespace tessaly::onvif
