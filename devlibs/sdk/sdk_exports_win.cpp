// Exports of ZIZIDErovir.dll. For now the library has no device protocol:
// every call reports failure and no event is ever delivered, so the program
// sees a device SDK that cannot reach any device, never a faked success.
#include "devlibs/common/guarded_call.h"
#include "devlibs/device_sdk.h"

using tessaly::devlibs::GuardedCall;

extern "C" {

std::int32_t __stdcall QV_NET_Startup(void) {
  return GuardedCall(kDevLibFailed, [] { return kDevLibFailed; });
}

std::int32_t __stdcall QV_NET_SetWaitTime(std::int32_t first, std::int32_t second, std::int32_t third) {
  return GuardedCall(kDevLibFailed, [] { return kDevLibFailed; });
}

// No login is started, so by contract no event may follow.
DevLibHandle __stdcall QV_NET_Login(const DeviceLoginRecord* record) {
  return GuardedCall(kNoDevLibHandle, [] { return kNoDevLibHandle; });
}

std::int32_t __stdcall QV_NET_Upgrade(DevLibHandle login, const char* packagePath) {
  return GuardedCall(kDevLibFailed, [] { return kDevLibFailed; });
}

std::int32_t __stdcall QV_NET_Logout(DevLibHandle login) {
  return GuardedCall(kDevLibFailed, [] { return kDevLibFailed; });
}

std::int32_t __stdcall QV_NET_Cleanup(void) {
  return GuardedCall(kDevLibFailed, [] { return kDevLibFailed; });
}

}  // extern "C"
