// Applying new network settings to a device in an order that keeps it
// reachable until the last call.
#include <algorithm>

#include "core/byte_io.h"
#include "devlibs/onvif/core/device_answers.h"
#include "devlibs/onvif/core/device_sessions.h"
#include "devlibs/onvif/core/ipv4.h"

namespace tessaly::onvif {

namespace {

struct CurrentState {
  const NetworkInterfaceInfo* interface = nullptr;
  std::vector<NetworkInterfaceInfo> interfaces;
  std::vector<int> httpPorts;
  bool gatewayKnown = false;
  std::string gateway;
};

bool SameInterfaceSetting(const NetworkInterfaceInfo& info, const NetworkSettings& settings) {
  if (!info.ipv4Enabled || info.dhcp != settings.dhcp) return false;
  return settings.dhcp || (info.manualAddress == settings.address && info.manualPrefix == settings.prefixLength);
}

// Calls that follow the device to its new HTTP port once it has one: a call
// that finds the old port closed is tried on the new one, which then stays.
class Session {
 public:
  Session(SoapClient& client, const ServiceAddress& device) : client_(client), device_(device) {}

  void MovePortTo(int port) { newPort_ = port; }

  CallResult Call(const SoapCall& call) {
    CallResult result = client_.Call(device_, call, answer);
    if (result == CallResult::kUnreachable && newPort_ != 0 && newPort_ != device_.port) {
      ServiceAddress moved = device_;
      moved.port = newPort_;
      result = client_.Call(moved, call, answer);
      if (result != CallResult::kUnreachable) device_ = moved;
    }
    if (result == CallResult::kAuthRefused) refused_ = true;
    return result;
  }

  bool refused() const { return refused_; }
  SoapMessage answer;

 private:
  SoapClient& client_;
  ServiceAddress device_;
  int newPort_ = 0;
  bool refused_ = false;
};

}  // namespace

bool MakeNetworkSettings(std::string_view ip, std::string_view mask, std::string_view gateway, int port, bool dhcp,
                         std::string_view mac, NetworkSettings& settings) {
  NetworkSettings made;
  made.dhcp = dhcp;
  made.mac = MacText(mac);
  made.httpPort = port >= 1 && port <= 65535 ? port : 0;
  if (!dhcp) {
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
    if (!ParseDotted(ip, address) || address == 0 || !ParseDotted(mask, netmask)) return false;
    made.prefixLength = PrefixFromMask(netmask);
    if (made.prefixLength < 1) return false;
    made.address = DottedText(address);
    std::uint32_t router = 0;
    if (ParseDotted(gateway, router) && router != 0) made.gateway = DottedText(router);
  }
  settings = std::move(made);
  return true;
}

ApplyResult ApplyNetworkSettings(SoapClient& client, const ServiceAddress& device, const NetworkSettings& settings) {
  Session session(client, device);
  CurrentState now;

  // What the device has now: the interface token is needed, the rest only
  // saves calls that would change nothing.
  if (session.Call(GetNetworkInterfacesCall()) == CallResult::kOk) {
    ReadNetworkInterfaces(session.answer.Payload(), now.interfaces);
    now.interface = PickInterface(now.interfaces, device.host, settings.mac);
  }
  if (session.refused()) return ApplyResult::kRefused;
  if (now.interface == nullptr || now.interface->token.empty()) return ApplyResult::kFailed;
  const std::string token = now.interface->token;

  std::vector<NetworkProtocolInfo> protocols;
  if (session.Call(GetNetworkProtocolsCall()) == CallResult::kOk &&
      ReadNetworkProtocols(session.answer.Payload(), protocols)) {
    for (const NetworkProtocolInfo& protocol : protocols) {
      if (protocol.name == "HTTP" && protocol.enabled) now.httpPorts = protocol.ports;
    }
  }
  if (!settings.dhcp && session.Call(GetNetworkDefaultGatewayCall()) == CallResult::kOk) {
    now.gatewayKnown = ReadDefaultGateway(session.answer.Payload(), now.gateway);
  }

  bool allApplied = true;
  if (settings.httpPort != 0 &&
      !(now.httpPorts.size() == 1 && now.httpPorts.front() == settings.httpPort)) {
    if (session.Call(SetNetworkProtocolsCall(settings.httpPort)) == CallResult::kOk) {
      session.MovePortTo(settings.httpPort);
    } else {
      allApplied = false;
    }
  }

  bool gatewayPending = false;
  if (!settings.dhcp && !settings.gateway.empty() && !(now.gatewayKnown && now.gateway == settings.gateway)) {
    // A device may refuse a gateway outside its present subnet; it is tried
    // again after the address change if the device still answers then.
    gatewayPending = session.Call(SetNetworkDefaultGatewayCall(settings.gateway)) != CallResult::kOk;
  }

  bool rebootNeeded = false;
  if (!SameInterfaceSetting(*now.interface, settings)) {
    Ipv4Setting setting;
    setting.dhcp = settings.dhcp;
    setting.address = settings.address;
    setting.prefixLength = settings.prefixLength;
    const CallResult result = session.Call(SetNetworkInterfacesCall(token, setting));
    if (result == CallResult::kOk) {
      ReadRebootNeeded(session.answer.Payload(), rebootNeeded);
    } else if (result != CallResult::kUnreachable) {
      // No answer is what a device that moves at once gives; anything else
      // is a refusal.
      allApplied = false;
    }
  }

  if (gatewayPending) {
    allApplied = rebootNeeded && session.Call(SetNetworkDefaultGatewayCall(settings.gateway)) == CallResult::kOk &&
                 allApplied;
  }
  if (rebootNeeded && session.Call(SystemRebootCall()) != CallResult::kOk) allApplied = false;

  if (session.refused()) return ApplyResult::kRefused;
  return allApplied ? ApplyResult::kApplied : ApplyResult::kFailed;
}

}  // namespace tessaly::onvif
