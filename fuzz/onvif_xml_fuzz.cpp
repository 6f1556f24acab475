// Fuzzes everything that reads a device's words: the XML reader, SOAP answer
// and fault reading with every answer reader, discovery answers, Digest
// challenges and the HTTP answer framing. Nothing may crash, and what is
// read must respect its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "devlibs/onvif/core/device_answers.h"
#include "devlibs/onvif/core/discovery_collector.h"
#include "devlibs/onvif/core/http_digest.h"
#include "devlibs/onvif/core/soap_message.h"
#include "devlibs/onvif/core/ws_discovery.h"
#include "http/http_response.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Runs every answer reader on the same payload, whatever its shape; their results are thrown away
// except for the item counts and port ranges checked here.
void ReadEveryAnswer(tessaly::onvif::XmlElement payload) {
  using namespace tessaly::onvif;
  std::int64_t seconds = 0;
  ReadSystemDateAndTime(payload, seconds);
  DeviceInformation info;
  ReadDeviceInformation(payload, info);
  std::vector<NetworkInterfaceInfo> interfaces;
  ReadNetworkInterfaces(payload, interfaces);
  Check(interfaces.size() <= kMaxAnswerItems);
  // Picking is exercised even on an empty or partly read interface list.
  PickInterface(interfaces, "10.0.0.1", "001122334455");
  std::string text;
  ReadDefaultGateway(payload, text);
  ReadDns(payload, text);
  std::vector<NetworkProtocolInfo> protocols;
  ReadNetworkProtocols(payload, protocols);
  Check(protocols.size() <= kMaxAnswerItems);
  for (const NetworkProtocolInfo& p : protocols) {
    for (int port : p.ports) Check(port >= 1 && port <= 65535);
  }
  CapabilitiesInfo caps;
  ReadCapabilities(payload, caps);
  int count = 0;
  ReadVideoSourceCount(payload, count);
  bool flag = false;
  ReadRebootNeeded(payload, flag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly::onvif;
  // The whole input is the text, with no selector byte, so every reader below sees the same bytes.
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  SoapMessage message;
  const SoapStatus status = message.Parse(text);
  // Answer readers run only on a payload that parsed as a plain answer; a fault goes to the two
  // fault tests instead.
  if (status == SoapStatus::kOk) ReadEveryAnswer(message.Payload());
  if (status == SoapStatus::kFault) {
    IsAuthenticationFault(message.fault());
    IsUnsupportedFault(message.fault());
  }

  std::vector<DiscoveredService> services;
  if (ParseDiscoveryAnswer(text, services)) {
    Check(services.size() <= kMaxMatchesPerAnswer);
    for (const DiscoveredService& s : services) {
      Check(s.xaddrs.size() <= kMaxListItems && s.scopes.size() <= kMaxListItems && s.types.size() <= kMaxListItems);
      const DeviceFacts facts = FactsFromDiscovery(s, "10.0.0.1");
      // Each discovered service, however odd, must map to a type code within 900 to 999.
      Check(facts.typeCode >= 900 && facts.typeCode <= 999);
    }
  }
  DiscoveryCollector collector(true);
  std::vector<DeviceJob> jobs;
  // The collector's jobs are left unchecked; here only staying in memory bounds matters.
  collector.Take(text, 0x0A000001, {{0x0A000002, 0xFF000000}}, jobs);

  DigestChallenge challenge;
  if (ParseDigestChallenge(text, challenge)) {
    // The authorization is built only from a challenge that parsed, with fixed credentials, nonce
    // and count.
    DigestAuthorization(challenge, "admin", "secret", "POST", "/onvif/device_service", "abcdef", 1);
  }

  tessaly::HttpResponseReader reader(tessaly::HttpFraming::kByHeaders);
  reader.Feed(text);
  // End() marks the close, so an answer framed by the close still finishes before the body bound
  // is checked.
  reader.End();
  Check(reader.body().size() <= tessaly::kMaxHttpBodyBytes);
  return 0;
}
