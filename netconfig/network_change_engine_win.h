// NetworkChangeEngine: changes a device's network parameters, knowing no
// window. It takes the new parameters, the selected device and the account
// as values, applies the checks in each path's order, and reaches the
// device by one of four paths: the Old-mode broadcast, the ModifyRequest
// broadcast after a web or device SDK password check (type codes below
// 500), the ModifyRequestEx exchange (500 to 899), or the ONVIF library
// (900 and above). Each operation runs on the caller's thread and returns
// its outcome as a value; the segment question goes to the sink.
//
// A path that logs in through a device library ends with the login started
// (loginStarted); the login's outcome arrives later through the events the
// front end chose (the window's callbacks post WM_SDK_LOGIN_OK or _FAILED; a
// console can wait on a LoginEventWaiter), and the front end then calls
// SendModifyRequest or SetOnvifNetParam, or reports the refusal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devlibs/device_sdk.h"
#include "devlibs/onvif_lib.h"
#include "discovery/interface_sockets_win.h"
#include "discovery/wire_format.h"
#include "netconfig/modify_outcome.h"
#include "netconfig/modify_request.h"
#include "netconfig/network_change_sink.h"
#include "netconfig/web_authority.h"

// The device-library functions a network change calls. They default to the
// real libraries; tests put fakes in to see the records.
struct DeviceLibraryCalls {
  DevLibHandle(__stdcall* sdkLogin)(const DeviceLoginRecord* record) = &QV_NET_Login;
  std::int32_t(__stdcall* sdkLogout)(DevLibHandle login) = &QV_NET_Logout;
  DevLibHandle(__stdcall* onvifLogin)(const DeviceLoginRecord* record) = &TM_NET_Login;
  std::int32_t(__stdcall* onvifSetNetParam)(DevLibHandle login, const OnvifDeviceInfo* params) = &TM_NET_SetNetParam;
  std::int32_t(__stdcall* onvifLogout)(DevLibHandle login) = &TM_NET_Logout;
};

// Where modify datagrams go and how long the ModifyRequestEx exchange
// waits. The program keeps the defaults; tests aim the datagrams at a
// capture of their own and shorten the waits.
struct ModifyTransport {
  std::uint32_t address = tessaly::kDiscoveryBroadcastAddress;  // host order
  std::uint16_t port = tessaly::kDiscoveryPort;
  int replyWaitMs = tessaly::kModifyReplyWaitMs;          // each wait for ModifyReplyEx
  int exchangeLimitMs = tessaly::kModifyExchangeLimitMs;  // the whole exchange
};

namespace tessaly {

// The new parameters and the account, as the detail fields hold them.
struct ModifyFields {
  std::uint32_t origIp = 0;  // the selected device's address before the change (host order)
  std::uint32_t ip = 0;      // the new address
  std::uint32_t netmask = 0;
  std::uint32_t gateway = 0;
  std::uint32_t dns = 0;
  int dhcp = 0;  // 1: DHCP on
  // The static-address fields (address, mask, gateway, DNS) go out only
  // while the IP field is enabled, i.e. with DHCP off.
  bool staticFieldsEnabled = true;
  std::wstring httpPort;
  std::wstring rtspPort;
  std::wstring mobilePort;
  std::wstring userName;
  std::wstring password;
};

// The selected device as a row click left it.
struct SelectedDevice {
  std::wstring ip;    // its current address text
  std::wstring port;  // its HTTP port as listed, not the port field being edited
  std::wstring mac;
  std::wstring model;
  std::wstring type;  // the type code kept at the row click
};

// Where a library's login events go: the callback and user data of the
// login record.
struct LoginEvents {
  DeviceEventProc callback = nullptr;
  void* userData = nullptr;
};

struct NetworkChange {
  ModifyFields fields;
  SelectedDevice device;
  LoginEvents sdkEvents;
  LoginEvents onvifEvents;
  // 1: the device SDK login record carries the login flag (set by the
  // upgrade for type codes 800 to 899).
  int sdkLoginFlag = -1;
};

// The values a modify request is built from: the fields, the device's MAC
// text, and the account, converted with the calling thread's ANSI code page.
ModifyParameters ModifyParametersOf(const NetworkChange& change);

}  // namespace tessaly

class NetworkChangeEngine {
 public:
  // The primary list is the one the ModifyRequestOld and ModifyRequest
  // broadcasts go out on (the search's, when shared with a SearchEngine);
  // the exchange refreshes the extended one and sends from sockets of its own.
  explicit NetworkChangeEngine(std::shared_ptr<InterfaceSockets> primary = std::make_shared<InterfaceSockets>(),
                               std::shared_ptr<InterfaceSockets> extended = std::make_shared<InterfaceSockets>());
  // CloseSessions: an engine with a session open goes before the libraries
  // are cleaned up.
  ~NetworkChangeEngine();
  NetworkChangeEngine(const NetworkChangeEngine&) = delete;
  NetworkChangeEngine& operator=(const NetworkChangeEngine&) = delete;

  // The whole modify as the Modify IP button runs it: in the Old search mode
  // the one broadcast; in New mode the account rules, the device's current
  // address text taken from fields.origIp, and the path of `pathTypeCode`
  // (the Type column of the selected row).
  tessaly::ModifyOutcome Modify(tessaly::ProtocolFamily mode, int pathTypeCode, tessaly::NetworkChange change,
                                tessaly::NetworkChangeSink& sink);

  // The paths. Each stops at its first failed check with that check's
  // message and field reset.
  tessaly::ModifyOutcome ModifyOverOldBroadcast(const tessaly::NetworkChange& change, tessaly::NetworkChangeSink& sink);
  tessaly::ModifyOutcome ModifyOverUdp(const tessaly::NetworkChange& change, tessaly::NetworkChangeSink& sink);
  tessaly::ModifyOutcome ModifyOverUdpEx(const tessaly::NetworkChange& change, tessaly::NetworkChangeSink& sink);
  tessaly::ModifyOutcome ModifyOverOnvif(const tessaly::NetworkChange& change, tessaly::NetworkChangeSink& sink);
  // The continuations once a login event said the account was accepted:
  // after a device SDK login, the ModifyRequest broadcast; after an ONVIF
  // login, TM_NET_SetNetParam and the logout.
  tessaly::ModifyOutcome SendModifyRequest(const tessaly::NetworkChange& change, tessaly::NetworkChangeSink& sink);
  tessaly::ModifyOutcome SetOnvifNetParam(const tessaly::NetworkChange& change, tessaly::NetworkChangeSink& sink);

  // Logs out of the device SDK session left open, then starts a login to the
  // device at `device`'s address and port with this account; its event goes
  // to `events`. 1 when the library returned a session, 0 when it started
  // no login (and no event will come).
  int SdkLogin(const tessaly::SelectedDevice& device, const std::wstring& userName, const std::wstring& password,
               int loginFlag, const tessaly::LoginEvents& events);
  // Asks the device's web interface whether it accepts the account (up to
  // three queries); keeps the Basic credentials in m_strBasicAuth.
  tessaly::WebAuthority CheckWebAuthority(const tessaly::SelectedDevice& device, const std::wstring& userName,
                                          const std::wstring& password);

  // Sends `request` from every live primary interface socket (after a
  // refresh) to the modify target; returns how many went out whole.
  int BroadcastModify(std::vector<std::uint8_t> request);
  // The ModifyRequestEx exchange: "Modify Success", "Password error!" (the
  // password to be emptied), "Recv Timeout!", "Recv Error!", or no message
  // for an answer without an outcome.
  tessaly::ModifyOutcome ExchangeModifyEx(const tessaly::NetworkChange& change);

  // Logs out of the ONVIF session, then the device SDK session.
  void CloseSessions();
  // Logs the device SDK session out, if there is one.
  void SdkLogout();

  // The device SDK session (shared with the upgrade through the main
  // window) and the ONVIF session; 0 = none.
  DevLibHandle m_hSdkLogin = kNoDevLibHandle;
  DevLibHandle m_hOnvifLogin = kNoDevLibHandle;
  // The result of the last web check of a modify, and the Base64
  // credentials of the last web check.
  int m_nAuthResult = 0;
  std::string m_strBasicAuth;
  DeviceLibraryCalls m_libraryCalls;
  ModifyTransport m_modifyTransport;

 private:
  tessaly::ModifyCheck CheckPorts(const tessaly::NetworkChange& change) const;
  // The same-segment test; false when it failed and the question was
  // answered with Cancel.
  bool PassSameSegment(const tessaly::NetworkChange& change, const std::string& addressText,
                       tessaly::NetworkChangeSink& sink) const;
  // The gateway rule; false when the question was answered with Cancel.
  // A filled-in gateway goes into `change` and `outcome`.
  bool PassGatewayRule(tessaly::NetworkChange& change, tessaly::ModifyOutcome& outcome,
                       tessaly::NetworkChangeSink& sink) const;
  // The gateway rule, then the request `build` makes broadcast and
  // reported (the Old path and the continuation after a device SDK login).
  using RequestBuilder = std::vector<std::uint8_t> (*)(const tessaly::ModifyParameters&);
  tessaly::ModifyOutcome BroadcastAfterGatewayRule(const tessaly::NetworkChange& change, RequestBuilder build,
                                                   tessaly::NetworkChangeSink& sink);
  // BroadcastModify, then "Modify Success", or "Modify Failed" when not a
  // single datagram went out.
  tessaly::ModifyOutcome BroadcastModifyAndReport(std::vector<std::uint8_t> request);

  std::shared_ptr<InterfaceSockets> m_sockList;
  std::shared_ptr<InterfaceSockets> m_sockListEx;
};
