// The search's questions to one device, with the search's account when it
// has one.
#include <algorithm>

#include "devlibs/onvif/core/device_answers.h"
#include "devlibs/onvif/core/device_sessions.h"
#include "devlibs/onvif/core/ipv4.h"
#include "core/byte_io.h"

namespace tessaly::onvif {

namespace {

// The interface the device was reached on (its address equals the one
// queried), else the first enabled IPv4 interface, else the first. A MAC it
// does not give leaves the one a scope gave.
void TakeInterface(const NetworkInterfaceInfo& info, DeviceFacts& facts) {
  const std::string mac = MacText(info.hwAddress);
  if (!mac.empty()) facts.mac = mac;
  facts.dhcp = info.dhcp;
  const int prefix = PresentPrefixLength(info);
  if (prefix > 0) facts.mask = DottedText(MaskFromPrefix(prefix));
}

class Questions {
 public:
  Questions(SoapClient& client, const ServiceAddress& device, const CancelCheck& cancel)
      : client_(client), device_(device), cancel_(cancel), authenticate_(client.HasCredentials()) {}

  // True with `answer` filled for a clean answer. After a call that got no
  // answer, or a cancel, every further question is skipped. When the
  // device refuses the account, the rest is asked without it (and this
  // question again): a wrong password never shows less than none, and a
  // device that locks an account after failed logins sees one failure per
  // search, not one per question.
  bool Ask(const SoapCall& call, const ServiceAddress& service, bool authenticate = true) {
    if (gone_ || cancel_.Cancelled()) return false;
    const bool withAccount = authenticate && authenticate_;
    CallResult result = client_.Call(service, call, answer, withAccount);
    if (result == CallResult::kAuthRefused && withAccount) {
      authenticate_ = false;
      if (cancel_.Cancelled()) return false;
      result = client_.Call(service, call, answer, false);
    }
    if (result == CallResult::kUnreachable || result == CallResult::kNoAnswer) gone_ = true;
    return result == CallResult::kOk;
  }
  bool Ask(const SoapCall& call) { return Ask(call, device_); }

  SoapMessage answer;

 private:
  SoapClient& client_;
  const ServiceAddress& device_;
  const CancelCheck& cancel_;
  bool authenticate_;
  bool gone_ = false;
};

}  // namespace

void QueryDevice(SoapClient& client, const ServiceAddress& device, DeviceFacts& facts, const CancelCheck& cancel) {
  Questions ask(client, device, cancel);

  // With an account, the token's time is the device's own, as a login's is.
  if (client.HasCredentials() && ask.Ask(GetSystemDateAndTimeCall(), device, false)) {
    client.TakeDeviceClock(ask.answer.Payload());
  }

  DeviceInformation info;
  if (ask.Ask(GetDeviceInformationCall()) && ReadDeviceInformation(ask.answer.Payload(), info)) {
    std::string model = info.manufacturer;
    if (!model.empty() && !info.model.empty()) model += " ";
    model += info.model;
    if (!model.empty()) facts.name = model;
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
