// A FakeOnvifDevice reachable the way a real one is, on loopback: a TCP
// listener that answers SOAP requests at the device's present address (any
// 127.x.y.z it moves to), and a WS-Discovery responder that answers probes
// with a ProbeMatch pointing at that listener. Both run on threads of their
// own until the object goes.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/onvif/fake_onvif_device.h"

namespace tessaly::onvif::testing {

class LoopbackSoapServer {
 public:
  explicit LoopbackSoapServer(FakeOnvifDevice& device);
  ~LoopbackSoapServer();
  int port() const { return port_; }
  // Each answer waits this long first (a slow or hanging device).
  std::atomic<int> delayMs{0};

 private:
  void Serve();
  FakeOnvifDevice& device_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct ProbeSeen {
  std::string text;
  bool transmitterType = false;  // dn:NetworkVideoTransmitter, else tds:Device
};

class DiscoveryResponder {
 public:
  DiscoveryResponder();
  ~DiscoveryResponder();
  int port() const { return port_; }

  // One device the responder speaks for; `xaddr` empty gives none.
  struct Device {
    std::string endpoint;
    std::string xaddr;
    std::string scopes;
    std::string types = "dn:NetworkVideoTransmitter tds:Device";
    bool answersTransmitterProbe = true;
    bool answersDeviceProbe = true;
  };
  void Add(const Device& device);
  std::vector<ProbeSeen> Probes();

 private:
  void Serve();
  SOCKET socket_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<Device> devices_;
  std::vector<ProbeSeen> probes_;
  std::thread thread_;
};

}  // namespace tessaly::onvif::testing
