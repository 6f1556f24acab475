// The device-library functions the upgrade panel calls on its two library
// paths, as one record of entry points: the DLLs' exports unless a test puts
// fakes in. (The device SDK login and logout go through the main window's
// own record, which the modify shares.)
#pragma once

#include <cstdint>

#include "devlibs/device_sdk.h"
#include "devlibs/kel_client.h"

struct UpgradeLibraryCalls {
  std::int32_t(__stdcall* sdkUpgrade)(DevLibHandle login, const char* packagePath) = &QV_NET_Upgrade;
  std::int32_t(__stdcall* kelOpenServer)(const char* name, const char* address, std::int32_t port, const char* userName,
                                         const char* password, DevLibHandle* server, std::int32_t reserved1,
                                         std::int32_t reserved2) = &KELNET_OpenServer;
  std::int32_t(__stdcall* kelRegServerMsgCallback)(DevLibHandle server, KelServerMessageProc callback,
                                                   void* user) = &KELNET_RegServerMsgCallback;
  std::int32_t(__stdcall* kelUpdateServer)(DevLibHandle server, const char* packagePath, KelUpdateProgressProc callback,
                                           void* user) = &KELNET_UpdateServer;
  std::int32_t(__stdcall* kelCloseServer)(DevLibHandle server) = &KELNET_CloseServer;
};
