// The ONVIF device service (and the media calls the program's library and
// other clients make) of every ONVIF device, on its web port at
// /onvif/device_service and /onvif/media_service. Operations are matched by
// namespace and local name; all but the pre-authentication ones need a
// WS-Security UsernameToken. Network changes are applied once the answer
// has left, so the client hears it before the device moves.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device.h"
#include "sim/device_control.h"
#include "sim/http_server.h"
#include "sim/onvif_auth.h"

namespace tessaly::sim {

// What one SOAP request comes to.
struct OnvifOutcome {
  int status = 200;  // HTTP status: 200, 400 for sender faults, 500 for receiver faults
  std::string xml;   // the whole response envelope
  bool change = false;
  DeviceNetState next;  // the state to take after answering, when `change`
  std::string operation;  // local name, for logs
};

// Answers the SOAP text `body` for `device` at `unixSeconds` (UTC).
OnvifOutcome AnswerSoap(const Device& device, std::string_view body, std::int64_t unixSeconds);

class OnvifDeviceService {
 public:
  OnvifDeviceService(std::vector<Device>& devices, NetStateApplier& applier) : devices_(devices), applier_(applier) {}

  // True for the paths this service answers.
  static bool Serves(const std::string& path);

  // One HTTP request to device `index`'s service.
  HttpReply Handle(int index, const HttpRequest& request);

 private:
  HttpDigestGuard& Guard(int index);

  std::vector<Device>& devices_;
  NetStateApplier& applier_;
  std::map<int, HttpDigestGuard> guards_;
};

}  // namespace tessaly::sim
