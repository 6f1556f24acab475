// The search's questions to one device, asked without a user.
#include <algorithm>

#include "devlibs/onvif/core/device_answers.h"
#include "devlibs/onvif/core/device_sessions.h"
#include "devlibs/onvif/core/ipv4.h"
#include "core/byte_io.h"

namespace tessaly::onvif {

namespace {

// The interface the device was reached on (its address equals the one
// queried), else the first enabled IPv4 interface, else the first.
void TakeInterface(const NetworkInterfaceInfo& info, DeviceFacts& facts) {
  facts.mac = MacText(info.hwAddress);
  facts.dhcp = info.dhcp;
  // The prefix of the address in use: DHCP's when DHCP is on, else the
  // manual one.
  int prefix = info.dhcp && info.dhcpPrefix >= 0 ? info.dhcpPrefix : info.manualPrefix;
  if (prefix < 0) prefix = info.dhcpPrefix;
  if (prefix >= 1 && prefix <= 32) facts.mask = DottedText(MaskFromPrefix(prefix));
}

class Questions {
 public:
  Questions(SoapClient& client, const ServiceAddress& device, const CancelCheck& cancel)
      : client_(client), device_(device), cancel_(cancel) {}

  // True with `answer` filled for a clean answer. After an unreachable call
  // or a cancel every further question is skipped.
  bool Ask(const SoapCall& call, const ServiceAddress& service) {
    if (gone_ || cancel_.Cancelled()) return false;
    const CallResult result = client_.Call(service, call, answer);
    if (result == CallResult::kUnreachable) gone_ = true;
    return result == CallResult::kOk;
  }
  bool Ask(const SoapCall& call) { return Ask(call, device_); }

  SoapMessage answer;

 private:
  SoapClient& client_;
  const ServiceAddress& device_;
  const CancelCheck& cancel_;
  bool gone_ = false;
};

}  // namespace

void QueryDevice(SoapClient& client, const ServiceAddress& device, DeviceFacts& facts, const CancelCheck& cancel) {
  Questions ask(client, device, cancel);

  DeviceInformation info;
  if (ask.Ask(GetDeviceInformationCall()) && ReadDeviceInformation(ask.answer.Payload(), info) &&
      (facts.name.empty() || facts.nameIsHardware)) {
    std::string model = info.manufacturer;
    if (!model.empty() && !info.model.empty()) model += " ";
    model += info.model;
    if (!model.empty()) {
      facts.name = model;
      facts.nameIsHardware = false;
    }
  }

  std::vector<NetworkInterfaceInfo> interfaces;
  if (ask.Ask(GetNetworkInterfacesCall()) && ReadNetworkInterfaces(ask.answer.Payload(), interfaces)) {
    if (const NetworkInterfaceInfo* chosen = PickInterface(interfaces, facts.ip, "")) TakeInterface(*chosen, facts);
  }

  std::string text;
  if (ask.Ask(GetNetworkDefaultGatewayCall()) && ReadDefaultGateway(ask.answer.Payload(), text)) facts.gateway = text;
  text.clear();
  if (ask.Ask(GetDnsCall()) && ReadDns(ask.answer.Payload(), text)) facts.dns = text;

  std::vector<NetworkProtocolInfo> protocols;
  if (ask.Ask(GetNetworkProtocolsCall()) && ReadNetworkProtocols(ask.answer.Payload(), protocols)) {
    for (const NetworkProtocolInfo& protocol : protocols) {
      if (protocol.name != "HTTP" || !protocol.enabled || protocol.ports.empty()) continue;
      // The port the device was reached on, when it is one of them.
      const bool current = std::find(protocol.ports.begin(), protocol.ports.end(), facts.port) != protocol.ports.end();
      if (!current) facts.port = protocol.ports.front();
      break;
    }
  }

  CapabilitiesInfo caps;
  if (ask.Ask(GetCapabilitiesCall()) && ReadCapabilities(ask.answer.Payload(), caps)) {
    if (caps.videoSources >= 0) facts.channels = caps.videoSources;
    ServiceAddress media;
    int count = 0;
    if (ParseServiceAddress(caps.mediaXAddr, media)) {
      // The media service lives on the same device; its address as the
      // device writes it may be one this computer cannot reach.
      media.host = device.host;
      if (ask.Ask(GetVideoSourcesCall(), media) && ReadVideoSourceCount(ask.answer.Payload(), count)) {
        facts.channels = count;
      }
    }
  }
}

}  // namespace tessaly::onvif
