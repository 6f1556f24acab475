// What the modify flow reaches outside the window: the device-library
// functions, and where modify datagrams go and how long a reply wait lasts.
// Both default to the real thing; tests replace the library entries to see
// the records and point the datagrams at loopback.
#pragma once

#include <cstdint>

#include "devlibs/device_sdk.h"
#include "devlibs/onvif_lib.h"
#include "discovery/wire_format.h"
#include "netconfig/modify_request.h"

struct DeviceLibraryCalls {
  DevLibHandle(__stdcall* sdkLogin)(const DeviceLoginRecord* record) = &QV_NET_Login;
  std::int32_t(__stdcall* sdkLogout)(DevLibHandle login) = &QV_NET_Logout;
  DevLibHandle(__stdcall* onvifLogin)(const DeviceLoginRecord* record) = &TM_NET_Login;
  std::int32_t(__stdcall* onvifSetNetParam)(DevLibHandle login, const OnvifDeviceInfo* params) = &TM_NET_SetNetParam;
  std::int32_t(__stdcall* onvifLogout)(DevLibHandle login) = &TM_NET_Logout;
};

struct ModifyTransport {
  std::uint32_t address = tessaly::kDiscoveryBroadcastAddress;  // host order
  std::uint16_t port = tessaly::kDiscoveryPort;
  int replyWaitMs = tessaly::kModifyReplyWaitMs;  // each wait for ModifyReplyEx
  int exchangeLimitMs = tessaly::kModifyExchangeLimitMs;  // the whole ModifyRequestEx exchange
};
