// The web interface of every device on its HTTP port: the three authority
// queries with Basic authorisation, a page at "/", the ONVIF services for
// ONVIF devices, and the misbehaviours clients are tested against.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/http_server.h"
#include "sim/onvif_device_service.h"

namespace tessaly::sim {

// A header of this size for the huge-header misbehaviour.
constexpr std::size_t kHugeHeaderBytes = 1024 * 1024;

// The answer of `device` to `request`, misbehaviours included. Paths of the
// ONVIF services go to `onvif` (may be empty: then 404).
using OnvifRoute = std::function<HttpReply(const HttpRequest&)>;
// The installation progress the device reports now (devices with
// `progress` on; may be empty: then 0).
using ProgressRoute = std::function<int()>;
HttpReply AnswerWeb(const Device& device, const HttpRequest& request, const OnvifRoute& onvif,
                    const ProgressRoute& progress = {});

// "setuser=NAME&upgradeprocess": the query of the firmware upgrade's
// progress (NAME any user name).
bool IsProgressQuery(const std::string& query);

// True when `request` carries "Authorization: Basic" with exactly the
// device's user name and password.
bool BasicAuthorised(const Device& device, const HttpRequest& request);

class WebService {
 public:
  WebService(HttpServer& server, std::vector<Device>& devices, OnvifDeviceService& onvif)
      : server_(server), devices_(devices), onvif_(onvif) {}

  // (Re)opens device `index`'s listener on its current HTTP port; call
  // inside the device's namespace. A device whose web is off or refuses
  // connections gets none.
  bool Open(int index, std::string& error);
  // Where the progress query's answer comes from, by device index.
  void SetProgressSource(std::function<int(int index)> source) { progress_ = std::move(source); }

 private:
  HttpServer& server_;
  std::vector<Device>& devices_;
  OnvifDeviceService& onvif_;
  std::function<int(int index)> progress_;
};

}  // namespace tessaly::sim
