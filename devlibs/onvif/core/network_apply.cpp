// Applying new network settings to a device in an order that keeps it
// reachable until the last call, and the one rule that decides whether the
// device took them.
#include <algorithm>

#include "core/byte_io.h"
#include "core/dotted_address.h"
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

bool SameInterfaceSetting(const NetworkInterfaceInfo& info, const Ipv4Setting& setting) {
  if (!info.ipv4Enabled || info.dhcp != setting.dhcp) return false;
  return setting.dhcp || (info.manualAddress == setting.address && info.manualPrefix == setting.prefixLength);
}

// The calls of one apply, to wherever the device is to be found: they
// follow it to its new HTTP port (a call that finds the old port closed is
// tried on the new one, which then stays) and to its new address.
class Session {
 public:
  Session(SoapClient& client, const ServiceAddress& device, DeviceWatch& watch)
      : client_(client), device_(device), watch_(watch) {}

  const ServiceAddress& device() const { return device_; }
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

  // Whether a call that moves the device to `destination` was taken. This
  // is the one rule for a change the device never answered: only a request
  // that went out whole, after which the connection closed or stayed silent
  // (as a device that moves at once leaves it), may count, and only once
  // the device answers at `destination` within the watch's bounded time. A
  // refused connection, a send error, a broken or refusing answer never
  // count. Later calls go to `destination` once the device was seen there.
  bool Taken(CallResult result, const ServiceAddress& destination) {
    return result == CallResult::kOk || (result == CallResult::kNoAnswer && Reach(destination));
  }

  // Looks for the device at `destination` and sends later calls there when
  // it answers.
  bool Reach(const ServiceAddress& destination) {
    if (!watch_.AnswersAt(destination)) return false;
    device_ = destination;
    return true;
  }

  bool refused() const { return refused_; }
  SoapMessage answer;

 private:
  SoapClient& client_;
  ServiceAddress device_;
  DeviceWatch& watch_;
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
    if (!ParseDottedAddress(ip, address) || address == 0) return false;
    // An empty or all-zero mask is one the user left unknown: the device
    // keeps its own prefix length.
    if (!mask.empty() && !ParseDottedAddress(mask, netmask)) return false;
    made.prefixLength = PrefixFromMask(netmask);
    if (made.prefixLength < 0) return false;
    made.address = DottedText(address);
    std::uint32_t router = 0;
    if (ParseDottedAddress(gateway, router) && router != 0) made.gateway = DottedText(router);
  }
  settings = std::move(made);
  return true;
}

bool DeviceAnswersAt(SoapClient& client, const ServiceAddress& where, PollPause& pause) {
  do {
    SoapMessage answer;
    std::int64_t seconds = 0;
    if (client.Call(where, GetSystemDateAndTimeCall(), answer, false) == CallResult::kOk &&
        ReadSystemDateAndTime(answer.Payload(), seconds)) {
      return true;
    }
  } while (pause.Next());
  return false;
}

ApplyResult ApplyNetworkSettings(SoapClient& client, const ServiceAddress& device, const NetworkSettings& settings,
                                 DeviceWatch& watch) {
  Session session(client, device, watch);
  CurrentState now;

  // What the device has now: the interface token is needed, and its prefix
  // when the settings leave the mask unknown; the rest only saves calls
  // that would change nothing.
  if (session.Call(GetNetworkInterfacesCall()) == CallResult::kOk) {
    ReadNetworkInterfaces(session.answer.Payload(), now.interfaces);
    now.interface = PickInterface(now.interfaces, device.host, settings.mac);
  }
  if (session.refused()) return ApplyResult::kRefused;
  if (now.interface == nullptr || now.interface->token.empty()) return ApplyResult::kFailed;
  const std::string token = now.interface->token;
  Ipv4Setting setting;
  setting.dhcp = settings.dhcp;
  setting.address = settings.address;
  setting.prefixLength = settings.prefixLength;
  if (!setting.dhcp && setting.prefixLength == 0) {
    setting.prefixLength = PresentPrefixLength(*now.interface);
    if (setting.prefixLength < 1) return ApplyResult::kFailed;
  }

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
  int port = session.device().port;
  if (settings.httpPort != 0 && !(now.httpPorts.size() == 1 && now.httpPorts.front() == settings.httpPort)) {
    ServiceAddress onNewPort = session.device();
    onNewPort.port = settings.httpPort;
    const CallResult result = session.Call(SetNetworkProtocolsCall(settings.httpPort));
    if (session.Taken(result, onNewPort)) {
      session.MovePortTo(settings.httpPort);
      port = settings.httpPort;
    } else {
      allApplied = false;
    }
  }

  bool gatewayPending = false;
  if (!settings.dhcp && !settings.gateway.empty() && !(now.gatewayKnown && now.gateway == settings.gateway)) {
    // A device may refuse a gateway outside its present subnet; it is tried
    // again once the device has its new address.
    gatewayPending = session.Call(SetNetworkDefaultGatewayCall(settings.gateway)) != CallResult::kOk;
  }

  // Where the device is to be found once its address changed: the new
  // address (its present one when it switches to DHCP), on its HTTP port.
  ServiceAddress destination = session.device();
  destination.port = port;
  if (!settings.dhcp) destination.host = settings.address;

  bool rebootNeeded = false;
  bool atDestination = false;
  if (!SameInterfaceSetting(*now.interface, setting)) {
    const CallResult result = session.Call(SetNetworkInterfacesCall(token, setting));
    if (result == CallResult::kOk) ReadRebootNeeded(session.answer.Payload(), rebootNeeded);
    if (!session.Taken(result, destination)) {
      allApplied = false;
    } else {
      // A device that answered and moves at once is looked for at its new
      // address only when a call is still to go there.
      atDestination = result == CallResult::kNoAnswer ||
                      (!rebootNeeded && gatewayPending && session.Reach(destination));
    }
  }

  if (gatewayPending) {
    // After a reboot is asked for the device still answers at the old
    // address; after a move, at the new one.
    allApplied = allApplied && (rebootNeeded || atDestination) &&
                 session.Call(SetNetworkDefaultGatewayCall(settings.gateway)) == CallResult::kOk;
  }
  if (rebootNeeded && !session.Taken(session.Call(SystemRebootCall()), destination)) allApplied = false;

  if (session.refused()) return ApplyResult::kRefused;
  return allApplied ? ApplyResult::kApplied : ApplyResult::kFailed;
}

}  // namespace tessaly::onvif
