// A scripted ONVIF device for tests: answers SOAP requests given as whole
// HTTP request texts, checks WS-Security tokens (and HTTP Digest when told
// to), keeps a network state that the Set calls change, and records every
// call. It shares nothing with the library under test that could hide a
// fault there: it reads requests with the simulator's XML reader, names
// namespaces by their literal URIs, and checks digests and times with the
// platform's own (tests/onvif/reference_platform.h). The native tests drive
// it through a fake connection; the Windows tests put it behind a loopback
// TCP listener.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tessaly::onvif::testing {

struct FakeDeviceState {
  std::string token = "eth0";
  std::string hwAddress = "00:1a:2b:3c:4d:5e";
  std::string address = "127.0.0.1";
  int prefixLength = 8;
  bool dhcp = false;
  std::string gateway = "127.0.0.254";
  std::string dns = "127.0.0.53";
  int httpPort = 80;
  int videoSources = 4;
  std::string manufacturer = "Maker";
  std::string model = "Cam 1";
  std::int64_t utcSeconds = 1700000000;  // the device's clock
};

struct RecordedCall {
  std::string operation;  // local name of the Body's first element
  std::string body;       // the whole request body
  bool authenticated = false;
  bool hasToken = false;
};

// How a device may leave a request unanswered.
enum class Silence {
  kMovesWithoutAnswer,  // carries the call out (a new address at once), then closes without answering
  kSwallows,            // closes without answering and without carrying anything out
};

class FakeOnvifDevice {
 public:
  FakeOnvifDevice();

  // Answers one HTTP request text with a whole HTTP response text; an empty
  // text is no answer at all (the connection just closes).
  std::string Answer(const std::string& request);

  // Configuration; call before the device is used or under its own lock.
  std::string user = "admin";
  std::string password = "secret";
  // Operations that answer NotAuthorized without a valid token. A token
  // that does not check out is refused on every operation, as devices do.
  std::set<std::string> needAuth;
  // Demand HTTP Digest (401 with a challenge) before looking at the body.
  bool httpDigest = false;
  // Answer SetNetworkInterfaces with RebootNeeded true.
  bool rebootNeeded = false;
  // Refuse SetNetworkDefaultGateway for a gateway outside the present subnet.
  bool strictGateway = false;
  // Operations answered with ter:ActionNotSupported.
  std::set<std::string> unsupported;
  // Operations left unanswered, and how.
  std::map<std::string, Silence> silent;
  // Operations answered with bytes that are no HTTP answer.
  std::set<std::string> garbled;
  // Largest token age (seconds) against the device's clock.
  std::int64_t tokenWindow = 300;

  FakeDeviceState state;
  std::vector<RecordedCall> Calls();
  std::vector<std::string> Operations();
  // The device's present address, read under its lock.
  std::string Address();

 private:
  std::string Payload(const std::string& operation, const std::string& body, int& status);

  std::mutex lock_;
  std::vector<RecordedCall> calls_;
  std::string digestNonce_ = "a1b2c3d4e5f6";
};

// HTTP response text of a SOAP 1.2 envelope with this Body content, which
// may use the prefixes env (envelope), dev (device service), sch (schema),
// med (media service) and ter (errors).
std::string SoapResponse(int status, const std::string& bodyXml, const std::string& extraHeaders = "");

}  // namespace tessaly::onvif::testing
