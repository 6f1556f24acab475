// The device-library functions the upgrade's two library transports call,
// as one record of entry points: the DLLs' exports unless a test or another
// front end puts its own in. The device SDK transport logs in and out of its
// own session; the KEL transport opens, updates and closes its server.
#pragma once

#include <cstdint>

#include "devlibs/device_sdk.h"
#include "devlibs/kel_client.h"

struct UpgradeLibraryCalls {
  DevLibHandle(__stdcall* sdkLogin)(const DeviceLoginRecord* record) = &QV_NET_Login;
  std::int32_t(__stdcall* sdkUpgrade)(DevLibHandle login, const char* packagePath) = &QV_NET_Upgrade;
  std::int32_t(__stdcall* sdkLogout)(DevLibHandle login) = &QV_NET_Logout;
  std::int32_t(__stdcall* kelOpenServer)(const char* name, const char* address, std::int32_t port, const char* userName,
                                         const char* password, DevLibHandle* server, std::int32_t reserved1,
                                         std::int32_t reserved2) = &KELNET_OpenServer;
  std::int32_t(__stdcall* kelRegServerMsgCallback)(DevLibHandle server, KelServerMessageProc callback,
                                                   void* user) = &KELNET_RegServerMsgCallback;
  std::int32_t(__stdcall* kelGetServerInfo)(DevLibHandle server, KelServerInfo* info) = &KELNET_GetServerInfo;
  std::int32_t(__stdcall* kelUpdateServer)(DevLibHandle server, const char* packagePath, KelUpdateProgressProc callback,
                                           void* user) = &KELNET_UpdateServer;
  std::int32_t(__stdcall* kelCloseServer)(DevLibHandle server) = &KELNET_CloseServer;
};
